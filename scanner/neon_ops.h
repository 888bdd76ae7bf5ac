// The AArch64 path's Ops (block_kernel.h): 16 bytes a step with Advanced
// SIMD (NEON), which every AArch64 processor has.
//
// The Ops are written once over the few instructions they use, given by
// `V`: the processor's (blocks_arm.cpp, on AArch64 alone) or PortableNeon
// below, portable code of the same meaning, so that the path's own logic
// (the masks made by a narrowing shift, the table look-ups) is tested on
// every processor, and the instructions themselves wherever they run.
#ifndef BR2NL_SCANNER_NEON_OPS_H
#define BR2NL_SCANNER_NEON_OPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_kernel.h"

namespace br2nl {

// Advanced SIMD has no instruction that gathers a bit of each byte (no
// movemask). A compare leaves 0xff or 0 in each byte; shifting each
// 16-bit lane right by 4 and narrowing it to its low 8 bits (SHRN) keeps
// the middle 8 bits of each pair of bytes, 4 of each: a 64-bit number
// whose nibble i is all ones where byte i matched. This folds it to bit i
// per byte, halving the spacing of the bits at each step.
constexpr std::uint64_t bits_of_nibbles(std::uint64_t nibbles) {
    std::uint64_t n = nibbles & 0x1111111111111111;
    n = (n | n >> 3) & 0x0303030303030303;
    n = (n | n >> 6) & 0x000f000f000f000f;
    n = (n | n >> 12) & 0x000000ff000000ff;
    return (n | n >> 24) & 0xffff;
}

static_assert(bits_of_nibbles(0xf00f00000000ff0f) == 0b1001000000001101, "nibble i becomes bit i");

template <class V>
struct NeonOps {
    using Bytes = typename V::Bytes;
    static constexpr std::size_t WIDTH = 16;
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    static constexpr FinalCopier copy_short_text = yy_copy_portable_to_end;

    BR2NL_INLINE static std::uint64_t equal(const char* p, char byte) {
        return bits_of_nibbles(V::narrow_shift_4(V::equal(V::load(p), V::dup(byte))));
    }
    BR2NL_INLINE static void copy(const char* in, char* out) { V::store(out, V::load(in)); }

    // The lanes of a 16-bit mask: the mask in every 16-bit lane, lane i
    // takes its byte i / 8 by a table look-up, then tests its own bit.
    BR2NL_INLINE static Bytes lanes_of(std::uint64_t mask) {
        const Bytes spread = V::table(V::dup_16(static_cast<std::uint16_t>(mask)), V::halves(0, 0x0101010101010101));
        const std::uint64_t bit = 0x8040201008040201;
        return V::test(spread, V::halves(bit, bit));
    }

    // pack_16()'s instruction: one look-up (TBL) by both rows, and each
    // half stored where its kept bytes go.
    struct TableShuffle {
        BR2NL_INLINE static void shuffle_16(Bytes bytes, std::uint64_t lower_row, std::uint64_t upper_row, char* out,
                                            std::size_t upper_at) {
            const Bytes r = V::table(bytes, V::halves(lower_row, upper_row));
            V::store_lower(out, r);
            V::store_upper(out + upper_at, r);
        }
    };

    BR2NL_INLINE static std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        const Bytes newlined = V::select(lanes_of(tags), V::dup('\n'), V::load(in));
        return pack_16<TableShuffle>(newlined, keep, out);
    }
};

// The instructions NeonOps uses, in portable code: each function does what
// the instruction named beside it does on a little-endian AArch64.
struct PortableNeon {
    struct Bytes {
        std::uint8_t b[16];
    };
    static Bytes load(const char* p) {  // LD1 {v.16b}
        Bytes x;
        std::memcpy(x.b, p, 16);
        return x;
    }
    static void store(char* p, Bytes x) { std::memcpy(p, x.b, 16); }  // ST1 {v.16b}
    static void store_lower(char* p, Bytes x) { std::memcpy(p, x.b, 8); }  // ST1 {v.8b}
    static void store_upper(char* p, Bytes x) { std::memcpy(p, x.b + 8, 8); }  // ST1 {v.d}[1]
    static Bytes dup(char byte) {  // DUP v.16b
        Bytes x;
        std::memset(x.b, static_cast<unsigned char>(byte), 16);
        return x;
    }
    static Bytes dup_16(std::uint16_t lane) {  // DUP v.8h
        Bytes x;
        for (std::size_t i = 0; i < 16; i += 2) {
            x.b[i] = static_cast<std::uint8_t>(lane);
            x.b[i + 1] = static_cast<std::uint8_t>(lane >> 8);
        }
        return x;
    }
    static Bytes halves(std::uint64_t lower, std::uint64_t upper) {  // the lanes of two 64-bit numbers
        Bytes x;
        for (std::size_t i = 0; i < 8; ++i) {
            x.b[i] = static_cast<std::uint8_t>(lower >> (8 * i));
            x.b[i + 8] = static_cast<std::uint8_t>(upper >> (8 * i));
        }
        return x;
    }
    static Bytes equal(Bytes a, Bytes b) {  // CMEQ
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = a.b[i] == b.b[i] ? 0xff : 0;
        return x;
    }
    static Bytes test(Bytes a, Bytes b) {  // CMTST
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = (a.b[i] & b.b[i]) != 0 ? 0xff : 0;
        return x;
    }
    static Bytes select(Bytes mask, Bytes a, Bytes b) {  // BSL: each bit from a where mask has it, else from b
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i)
            x.b[i] = static_cast<std::uint8_t>((mask.b[i] & a.b[i]) | (~mask.b[i] & b.b[i]));
        return x;
    }
    static Bytes table(Bytes t, Bytes index) {  // TBL, one register: 0 for an index past it
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = index.b[i] < 16 ? t.b[index.b[i]] : 0;
        return x;
    }
    static std::uint64_t narrow_shift_4(Bytes x) {  // SHRN v.8b, v.8h, #4, then the 8 bytes as one number
        std::uint64_t n = 0;
        for (std::size_t lane = 0; lane < 8; ++lane) {
            const unsigned wide = x.b[2 * lane] | unsigned{x.b[2 * lane + 1]} << 8;
            n |= std::uint64_t{(wide >> 4) & 0xff} << (8 * lane);
        }
        return n;
    }
};

}  // namespace br2nl

#endif
