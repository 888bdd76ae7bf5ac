// The portable path's unit layer (code_units_kernel.h): a step narrowed
// into 8 machine words, as word_ops.h numbers their bytes, and compared
// with its exact test for zero bytes.
#ifndef BR2NL_BLOCK_PATHS_CODE_UNITS_WORDS_H
#define BR2NL_BLOCK_PATHS_CODE_UNITS_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_paths/code_units.h"
#include "block_paths/word_ops.h"

namespace br2nl {

struct WordUnits {
    static constexpr std::size_t WORDS = UNIT_STEP / 8;
    // No store past the cache in portable code.
    template <class Unit>
    static constexpr bool STREAMS = false;
    struct Step {
        std::uint64_t word[WORDS];
    };

    // Unit i becomes byte i % 8 of word i / 8; one above 255 becomes 0xff.
    template <class Unit>
    static Step narrow(const Unit* p) {
        Step s{};
        for (std::size_t i = 0; i < UNIT_STEP; ++i) {
            const std::uint64_t byte = p[i] > 0xff ? 0xff : p[i];
            s.word[i / 8] |= byte << (8 * (i % 8));
        }
        return s;
    }

    static std::uint64_t equal(const Step& s, char byte) {
        std::uint64_t m = 0;
        for (std::size_t w = 0; w < WORDS; ++w) m |= top_bits(zero_bytes(s.word[w] ^ repeated(byte))) << (8 * w);
        return m;
    }

    template <class Unit>
    static void copy(const Unit* in, Unit* out) {
        std::memmove(out, in, UNIT_STEP * sizeof(Unit));
    }
};

}  // namespace br2nl

#endif
