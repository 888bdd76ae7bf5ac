// Which block path of the scanner a fuzzer input runs on.
//
// Each input chooses one, so that a run of a target exercises every path.
// A long run can instead spend all its time on one path: the environment
// variable BR2NL_FUZZ_BLOCK_PATH (portable, sse2, avx2, avx512) then
// overrides every input's choice. A path this processor cannot run falls
// back to the portable one.
#ifndef BR2NL_FUZZ_BLOCK_PATH_CHOICE_H
#define BR2NL_FUZZ_BLOCK_PATH_CHOICE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/blocks.h"

namespace br2nl::fuzzing {

inline constexpr int kBlockPaths = 4;

inline void use_block_path(int choice) {
    static const int forced = [] {
        const char* const name = std::getenv("BR2NL_FUZZ_BLOCK_PATH");
        if (!name) return -1;
        for (int path = 0; path < kBlockPaths; ++path)
            if (std::strcmp(name, yy_block_path_name(static_cast<BlockPath>(path))) == 0) return path;
        std::fprintf(stderr, "BR2NL_FUZZ_BLOCK_PATH: no block path is called %s\n", name);
        std::abort();
    }();
    if (!yy_use_block_path(static_cast<BlockPath>(forced >= 0 ? forced : choice)))
        yy_use_block_path(BlockPath::PORTABLE);
}

}  // namespace br2nl::fuzzing

#endif
