// The AArch64 path's Ops (ops.h): 16 bytes a step with Advanced
// SIMD (NEON), which every AArch64 processor has.
//
// The Ops are written once over the few instructions they use, given by
// `V`: the processor's (neon.cpp, on AArch64 alone) or PortableNeon
// below, portable code of the same meaning, so that the path's own logic
// (the masks made by pairwise sums, the table look-ups) is tested on
// every processor, and the instructions themselves wherever they run.
#ifndef BR2NL_BLOCK_PATHS_NEON_OPS_H
#define BR2NL_BLOCK_PATHS_NEON_OPS_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "block_paths/ops.h"
#include "block_paths/pack_tables.h"

namespace br2nl {

// The tables a pack reads (pack_tables.h), side by side, so that one
// address reaches all four.
struct NeonPackTables {
    std::array<std::uint64_t, 256> newlines;
    std::array<std::uint64_t, 256> lower_rows;
    std::array<std::uint64_t, 256> upper_rows;
    std::array<std::uint8_t, 256> kept_counts;
};

inline constexpr NeonPackTables NEON_PACK_TABLES{NEWLINES, PACK_ROWS, UPPER_PACK_ROWS, KEPT_COUNTS};

template <class V>
struct NeonOps {
    using Bytes = typename V::Bytes;
    static constexpr std::size_t WIDTH = 16;
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    static constexpr BlockCopiers NARROWER = BYTE_COPIERS;

    // Advanced SIMD has no instruction that gathers a bit of each byte (no
    // movemask). A compare leaves 0xff or 0 in each byte: each keeps its
    // own bit of its half (AND), then three sums of neighbouring bytes
    // (ADDP) leave the lower half's 8 bits in byte 0 and the upper's in
    // byte 1. The second sums zeros into the upper bytes, so that the
    // first four bytes are the mask as they are, taken out in one move.
    BR2NL_INLINE static std::uint64_t mask_of(Bytes lanes) {
        const std::uint64_t bit = 0x8040201008040201;
        const Bytes sums = V::add_pairs(V::both(lanes, V::halves(bit, bit)), V::dup(0));
        const Bytes sums_of_4 = V::add_pairs(sums, V::dup(0));
        return V::lane_32(V::add_pairs(sums_of_4, sums_of_4));
    }

    // The masks of four blocks' lanes as one 64-bit number, the first
    // block's in bits 0-15: the same sums over the four at once, each of
    // the first two summing two blocks, the last two all four, and one
    // move takes all 64 bits out.
    BR2NL_INLINE static std::uint64_t mask_of_4(Bytes a, Bytes b, Bytes c, Bytes d) {
        const std::uint64_t bit = 0x8040201008040201;
        const Bytes bits = V::halves(bit, bit);
        const Bytes ab = V::add_pairs(V::both(a, bits), V::both(b, bits));
        const Bytes cd = V::add_pairs(V::both(c, bits), V::both(d, bits));
        const Bytes abcd = V::add_pairs(ab, cd);
        return V::lane_64(V::add_pairs(abcd, abcd));
    }

    // Whether any of four blocks' lanes is set: the or of all four, whose
    // neighbouring bytes' sums (0, 0xff or 0x1fe cut to 0xfe) are all 0
    // exactly when it is 0.
    BR2NL_INLINE static std::uint64_t any_of_4(Bytes a, Bytes b, Bytes c, Bytes d) {
        const Bytes all = V::either(V::either(a, b), V::either(c, d));
        return V::lane_64(V::add_pairs(all, all));
    }

    BR2NL_INLINE static Bytes lanes_equal(const char* p, char byte) { return V::equal(V::load(p), V::dup(byte)); }

    BR2NL_INLINE static std::uint64_t equal(const char* p, char byte) { return mask_of(lanes_equal(p, byte)); }

    // The tags of the block at p, which has its lookahead, lane by lane as
    // is_tag_middle() tells a tag's middle bytes (tags.h): the middle bytes take two compares, an
    // or and an exclusive or where comparing each tag's own takes four
    // compares and their ands.
    BR2NL_INLINE static Bytes tag_lanes(const char* p) {
        static_assert(TAG_MIDDLES_BY_CASE);
        const Bytes second = V::load(p + 1);
        const Bytes folded = V::equal(V::either(second, V::dup(CASE_BIT)), V::dup(TAG_SECOND_FOLDED));
        const Bytes same_case = V::equal(V::differ(second, V::load(p + 2)), V::dup(TAG_MIDDLE_DIFFERENCE));
        const Bytes ends = V::both(lanes_equal(p, TAG_BEGIN), lanes_equal(p + 3, TAG_LAST));
        return V::both(ends, V::both(folded, same_case));
    }

    BR2NL_INLINE static std::uint64_t tags(const char* p) { return mask_of(tag_lanes(p)); }

    // The HTML mode's candidates (html_candidates.h) of the block at p,
    // which has its lookahead: '<', then "br" or "/b" with their cases
    // folded, five compares of the block and the block shifted by one and
    // by two.
    BR2NL_INLINE static Bytes html_candidate_lanes(const char* p) {
        const Bytes second = V::load(p + 1);
        const Bytes third = V::either(V::load(p + 2), V::dup(CASE_BIT));
        const Bytes b = V::equal(V::either(second, V::dup(CASE_BIT)), V::dup(HTML_B_FOLDED));
        const Bytes br = V::both(b, V::equal(third, V::dup(HTML_R_FOLDED)));
        const Bytes slash_b = V::both(V::equal(second, V::dup(HTML_SLASH)), V::equal(third, V::dup(HTML_B_FOLDED)));
        return V::both(lanes_equal(p, HTML_BEGIN), V::either(br, slash_b));
    }

    BR2NL_INLINE static std::uint64_t html_candidates(const char* p) { return mask_of(html_candidate_lanes(p)); }

    // The HTML mode's compares as a lane algebra (html_short_tags.h).
    struct HtmlLanes {
        BR2NL_INLINE static Bytes either(Bytes a, Bytes b) { return V::either(a, b); }
        BR2NL_INLINE static std::uint64_t mask_of(Bytes lanes) { return NeonOps::mask_of(lanes); }

        template <const HtmlShape& S, std::size_t I>
        BR2NL_INLINE static Bytes byte_of(const char* p) {
            if constexpr (S.ors[I] != 0)
                return V::equal(V::either(V::load(p + I), V::dup(static_cast<char>(S.ors[I]))), V::dup(S.bytes[I]));
            else
                return lanes_equal(p + I, S.bytes[I]);
        }

        template <const HtmlShape& S>
        BR2NL_INLINE static Bytes shape(const char* p) {
            return [p]<std::size_t... I>(std::index_sequence<I...>) {
                Bytes lanes = byte_of<S, 0>(p);
                ((lanes = V::both(lanes, byte_of<S, I + 1>(p))), ...);
                return lanes;
            }
            (std::make_index_sequence<S.length - 1>());
        }
    };

    BR2NL_INLINE static void copy(const char* in, char* out) { V::store(out, V::load(in)); }

    // Left-packs by table as pack_16() does, with two look-ups (TBL) of
    // the 16 bytes, one by each row, whose 8 bytes are stored where the
    // kept bytes go. Each tag's first byte, a TAG_BEGIN, becomes the
    // newline first, by an exclusive or with two rows loaded from memory
    // straight to the vector's halves.
    BR2NL_INLINE static std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        const NeonPackTables& t = NEON_PACK_TABLES;
        const Bytes newlines = V::load_halves(&t.newlines[tags & 0xff], &t.newlines[tags >> 8 & 0xff]);
        const Bytes newlined = V::differ(V::load(in), newlines);
        const unsigned lower = keep & 0xff;
        const unsigned upper = keep >> 8 & 0xff;
        const std::size_t lower_count = t.kept_counts[lower];
        V::store_half(out, V::table_half(newlined, t.lower_rows[lower]));
        V::store_half(out + lower_count, V::table_half(newlined, t.upper_rows[upper]));
        return lower_count + t.kept_counts[upper];
    }
};

// The instructions NeonOps uses, in portable code: each function does what
// the instruction named beside it does on a little-endian AArch64.
struct PortableNeon {
    struct Bytes {
        std::uint8_t b[16];
    };
    struct Half {
        std::uint8_t b[8];
    };
    using Vec = Bytes;
    static constexpr std::size_t WIDTH = 16;
    static Bytes load(const char* p) {  // LD1 {v.16b}
        Bytes x;
        std::memcpy(x.b, p, 16);
        return x;
    }
    static void store(char* p, Bytes x) { std::memcpy(p, x.b, 16); }     // ST1 {v.16b}
    static void store_half(char* p, Half x) { std::memcpy(p, x.b, 8); }  // ST1 {v.8b}
    static Bytes dup(char byte) {                                        // DUP v.16b
        Bytes x;
        std::memset(x.b, static_cast<unsigned char>(byte), 16);
        return x;
    }
    static Bytes load_halves(const std::uint64_t* lower, const std::uint64_t* upper) {  // LD1R {v.2d}, LD1 {v.d}[1]
        return halves(*lower, *upper);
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
    static Bytes both(Bytes a, Bytes b) {  // AND
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = a.b[i] & b.b[i];
        return x;
    }
    static Bytes either(Bytes a, Bytes b) {  // ORR
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = a.b[i] | b.b[i];
        return x;
    }
    static Bytes differ(Bytes a, Bytes b) {  // EOR
        Bytes x;
        for (std::size_t i = 0; i < 16; ++i) x.b[i] = a.b[i] ^ b.b[i];
        return x;
    }
    static Bytes add_pairs(Bytes a, Bytes b) {  // ADDP v.16b: the sums of neighbours in a, then in b
        Bytes x;
        for (std::size_t i = 0; i < 8; ++i) {
            x.b[i] = static_cast<std::uint8_t>(a.b[2 * i] + a.b[2 * i + 1]);
            x.b[i + 8] = static_cast<std::uint8_t>(b.b[2 * i] + b.b[2 * i + 1]);
        }
        return x;
    }
    static std::uint64_t lane_32(Bytes x) {  // FMOV w, s
        std::uint32_t n;
        std::memcpy(&n, x.b, 4);
        return std::endian::native == std::endian::little ? n : __builtin_bswap32(n);
    }
    static std::uint64_t lane_64(Bytes x) {  // FMOV x, d
        return load_8(reinterpret_cast<const char*>(x.b));
    }
    // The lanes of a wider type are the code units stored there.
    static Bytes narrow_16(Bytes a, Bytes b) {  // UQXTN v.8b, UQXTN2 v.16b: each 16-bit lane, unsigned, saturated
        return narrowed<std::uint16_t>(a, b);
    }
    static Bytes narrow_32(Bytes a, Bytes b) {  // UQXTN v.4h, UQXTN2 v.8h
        return narrowed<std::uint32_t>(a, b);
    }
    static Half table_half(Bytes t, std::uint64_t row) {  // TBL v.8b, {v.16b}: 0 for an index past it
        Half x;
        for (std::size_t i = 0; i < 8; ++i) {
            const auto index = static_cast<std::uint8_t>(row >> (8 * i));
            x.b[i] = index < 16 ? t.b[index] : 0;
        }
        return x;
    }

  private:
    // The lanes of a and then b, each a Wide, saturated to half its width.
    template <class Wide>
    static Bytes narrowed(Bytes a, Bytes b) {
        using Narrow = std::conditional_t<sizeof(Wide) == 2, std::uint8_t, std::uint16_t>;
        constexpr std::size_t LANES = 16 / sizeof(Wide);
        Bytes x;
        for (std::size_t i = 0; i < 2 * LANES; ++i) {
            Wide lane;
            std::memcpy(&lane, (i < LANES ? a : b).b + sizeof(Wide) * (i % LANES), sizeof(Wide));
            const auto n = static_cast<Narrow>(std::min<Wide>(lane, std::numeric_limits<Narrow>::max()));
            std::memcpy(x.b + sizeof(Narrow) * i, &n, sizeof(Narrow));
        }
        return x;
    }
};

}  // namespace br2nl

#endif
