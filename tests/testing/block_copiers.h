// Every copier of the block path, for the tests that run on each: each
// path with the processor's instructions, where it has them, and with
// portable code of the same meaning, which runs anywhere.
#ifndef BR2NL_TESTS_BLOCK_COPIERS_H
#define BR2NL_TESTS_BLOCK_COPIERS_H

#include <gtest/gtest.h>

#include <string>

#include "block_paths/blocks.h"

namespace br2nl::testing {

using Copier = BlockCopierChoice;

// Every path natively, then every emulated path (BLOCK_COPIER_CHOICES).
inline constexpr const auto& kCopiers = BLOCK_COPIER_CHOICES;

inline std::string copier_name(const Copier& c) {
    return std::string(yy_block_path_name(c.path)) + (c.how == Instructions::EMULATED ? "_emulated" : "");
}

// For INSTANTIATE_TEST_SUITE_P: names each instance after its copier.
inline std::string copier_param_name(const ::testing::TestParamInfo<Copier>& info) { return copier_name(info.param); }

// Makes the scanner and the conversions use `c`; only a native path may
// be missing, and the test is then skipped. An emulated path runs on every
// processor and must be code of its own: one that cannot be chosen, or
// that is the native copier, fails the test, which would otherwise test
// the native path twice, or nothing, and the emulation never. Call it from
// SetUp(), whose skip or failure ends the test.
inline void use_or_skip(const Copier& c) {
    if (c.how == Instructions::EMULATED) {
        const BlockCopiers* emulated = yy_block_copiers(c.path, c.how);
        ASSERT_NE(emulated, nullptr) << copier_name(c) << " cannot be chosen";
        const BlockCopiers* native = yy_block_copiers(c.path, Instructions::NATIVE);
        ASSERT_TRUE(!native || (emulated->copy != native->copy && emulated->copy_to_end != native->copy_to_end &&
                                emulated->copy_html != native->copy_html))
            << copier_name(c) << " is the native copier";
    }
    if (!yy_use_block_path(c.path, c.how)) GTEST_SKIP() << copier_name(c) << " does not run on this processor";
}

}  // namespace br2nl::testing

namespace br2nl {

// Test names and messages show the copier by its name: found by argument-
// dependent lookup, in the namespace of BlockCopierChoice.
inline void PrintTo(const BlockCopierChoice& c, std::ostream* os) { *os << testing::copier_name(c); }

}  // namespace br2nl

#endif
