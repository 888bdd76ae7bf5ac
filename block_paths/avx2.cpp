// The block path's native copiers for x86-64: SSE2 (16 bytes a step, every
// x86-64 processor), AVX2 (32) and AVX-512 with VBMI2 (64).
//
// Each path names the processor features it uses in one list, from which
// both its functions' target attribute and its run-time check are made, so
// that the two cannot disagree. The attribute is on the functions, not on
// the file, so that no code a processor without the features may run is
// ever built with them.
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <type_traits>

#include "block_paths/kernel.h"

// The feature lists: F names a feature, SEP stands between two. AVX-512's
// names AVX2 too, whose copier takes a text too short for its blocks.
#define BR2NL_SSE2_FEATURES(F, SEP) F("sse2")
#define BR2NL_AVX2_FEATURES(F, SEP) F("avx2") SEP F("bmi") SEP F("popcnt")
#define BR2NL_AVX512_FEATURES(F, SEP) \
    F("avx512f") SEP F("avx512bw") SEP F("avx512vbmi2") SEP F("avx2") SEP F("bmi") SEP F("popcnt")

#define BR2NL_FEATURE_NAME(feature) feature
#define BR2NL_FEATURE_SUPPORTED(feature) __builtin_cpu_supports(feature)
#define BR2NL_TARGET(FEATURES) __attribute__((target(FEATURES(BR2NL_FEATURE_NAME, ","))))
#define BR2NL_SUPPORTED(FEATURES) (FEATURES(BR2NL_FEATURE_SUPPORTED, &&))

namespace br2nl {
namespace {

// The target attribute of a path's primitives; they are small enough for
// the compiler to inline into the path's copier (see BR2NL_INLINE).
#define BR2NL_PRIMITIVE(FEATURES) BR2NL_TARGET(FEATURES) static

// A path's copiers, built with its features; each path's follow its Ops,
// so that the next wider path can hand it a text too short for its own.
// A text of at most SHORT_TEXT_MAX bytes goes through ShortOps, the same
// instructions with their constants taken another way (see Avx2Path).
// The final copier hands on a text too short for a block before anything
// else and leaves the blocks to a function of their own, so that the
// registers they need are saved only when there are blocks.
#define BR2NL_COPIERS(name, Ops, ShortOps, FEATURES)                                           \
    BR2NL_TARGET(FEATURES)                                                                     \
    Copied copy_##name(char* in, const char* limit, const char* text_end, char* out) {         \
        return copy_in_blocks<Ops>(in, limit, text_end, out);                                  \
    }                                                                                          \
    BR2NL_TARGET(FEATURES) __attribute__((noinline))                                           \
    std::size_t copy_blocks_to_end_##name(const char* text, char* in, const char* text_end, char* out) {\
        if constexpr (!std::is_same_v<Ops, ShortOps>)                                          \
            if (text_end - text <= SHORT_TEXT_MAX) return copy_blocks_to_end<ShortOps>(in, text_end, out); \
        return copy_blocks_to_end<Ops>(in, text_end, out);                                     \
    }                                                                                          \
    BR2NL_TARGET(FEATURES)                                                                     \
    std::size_t copy_to_end_##name(const char* text, char* in, const char* text_end, char* out) {\
        if (text_end - text < static_cast<std::ptrdiff_t>(Ops::WIDTH))                         \
            return Ops::NARROWER.copy_to_end(text, in, text_end, out);                         \
        return copy_blocks_to_end_##name(text, in, text_end, out);                             \
    }                                                                                          \
    constexpr BlockCopiers name##_copiers{copy_##name, copy_to_end_##name};

// The longest text that the conversions copy as a short one: up to four
// of AVX2's steps, whose copy runs each instruction a few times at most.
// Measured, 64 and 256 bytes both took less time that way.
constexpr std::ptrdiff_t SHORT_TEXT_MAX = 256;

struct Sse2 {
    static constexpr BlockCopiers NARROWER = BYTE_COPIERS;
    static constexpr std::size_t WIDTH = 16;
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) __m128i load(const char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) __m128i lanes_equal(const char* p, char byte) {
        return _mm_cmpeq_epi8(load(p), _mm_set1_epi8(byte));
    }
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::uint64_t mask_of(__m128i lanes) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
    }
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::uint64_t equal(const char* p, char byte) {
        return mask_of(lanes_equal(p, byte));
    }
    // The tags of the block at p, lane by lane as tags_by_case() finds
    // them: the middle bytes take two compares, an or and an exclusive or
    // where comparing each tag's own takes four compares and their ands,
    // and the loop keeps two constants fewer in registers. AVX2's tags()
    // is the same in its wider lanes: clang lets no 256-bit vector pass
    // through a function built without AVX2, even one always inlined, so
    // the two cannot be one template.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::uint64_t tags(const char* p) {
        return tags_of(load(p), load(p + 1), load(p + 2), load(p + 3));
    }
    // The last block of a text has no bytes behind it: the block moved by
    // one to three bytes stands for them, zeros shifted in, which no tag
    // holds.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::uint64_t last_tags(const char* p) {
        const __m128i first = load(p);
        return tags_of(first, _mm_srli_si128(first, 1), _mm_srli_si128(first, 2), _mm_srli_si128(first, 3));
    }
    // The lanes where a tag's four bytes are `first` to `fourth`.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::uint64_t tags_of(__m128i first, __m128i second, __m128i third,
                                                              __m128i fourth) {
        static_assert(TAG_MIDDLES_BY_CASE);
        const __m128i folded =
            _mm_cmpeq_epi8(_mm_or_si128(second, _mm_set1_epi8(CASE_BIT)), _mm_set1_epi8(TAG_SECOND_FOLDED));
        const __m128i same_case =
            _mm_cmpeq_epi8(_mm_xor_si128(second, third), _mm_set1_epi8(TAG_MIDDLE_DIFFERENCE));
        const __m128i ends = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8(TAG_BEGIN)),
                                           _mm_cmpeq_epi8(fourth, _mm_set1_epi8(TAG_LAST)));
        return mask_of(_mm_and_si128(ends, _mm_and_si128(folded, same_case)));
    }
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) void copy(const char* in, char* out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load(in));
    }
    // Two rows of 8-byte tables as one vector: the row at `lower` in the
    // lower 8 bytes, the one at `upper` in the upper 8, each loaded
    // straight into its half.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) __m128i rows(const std::uint64_t* lower, const std::uint64_t* upper) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(upper)));
    }
    // Stores the lower 8 bytes of `runs` at `out` and the upper 8 at
    // `out + upper_at`, each straight from its half of the register. The
    // store-high is the one for __m64: the one for a double is, in g++'s
    // header, a plain store of a double, which must be aligned, and `out`
    // may be any byte.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) void store_halves(__m128i runs, char* out, std::size_t upper_at) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), runs);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + upper_at), _mm_castsi128_ps(runs));
    }
    // One of pack_8()'s steps in both halves at once, as the 64-bit shift
    // stays within its half: the bytes `movers` picks move SHIFT places
    // toward the front, over the bytes there, which are left out. The
    // stayers are the complement of the movers shifted, one operation
    // where a second row would be a load.
    template <int SHIFT>
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) __m128i move_toward_front(__m128i x, __m128i movers) {
        const __m128i moved = _mm_srli_epi64(_mm_and_si128(x, movers), 8 * SHIFT);
        return _mm_or_si128(moved, _mm_andnot_si128(_mm_srli_epi64(movers, 8 * SHIFT), x));
    }
    // SSE2 has no byte shuffle: both halves are left-packed in one
    // register, as pack_8() packs each, after each tag's first byte, a
    // TAG_BEGIN, became the newline by an exclusive or from a table.
    BR2NL_PRIMITIVE(BR2NL_SSE2_FEATURES) std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep,
                                                         char* out) {
        const unsigned lower = keep & 0xff;
        const unsigned upper = keep >> 8 & 0xff;
        __m128i x = _mm_xor_si128(load(in), rows(&NEWLINES[tags & 0xff], &NEWLINES[tags >> 8 & 0xff]));
        x = move_toward_front<1>(x, rows(&PACK_STEPS.movers[0][lower], &PACK_STEPS.movers[0][upper]));
        x = move_toward_front<2>(x, rows(&PACK_STEPS.movers[1][lower], &PACK_STEPS.movers[1][upper]));
        x = move_toward_front<4>(x, rows(&PACK_STEPS.movers[2][lower], &PACK_STEPS.movers[2][upper]));
        const std::size_t lower_count = KEPT_COUNTS[lower];
        store_halves(x, out, lower_count);
        return lower_count + KEPT_COUNTS[upper];
    }
};

BR2NL_COPIERS(sse2, Sse2, Sse2, BR2NL_SSE2_FEATURES)

// The AVX2 path's constant vectors: 32 copies of one byte, or the bits of
// a lane (lanes_of()). g++ builds each from an immediate, with three
// instructions, in every branch that uses it, where clang folds a load of
// it into the instruction that uses it. A loop keeps them in registers,
// and there building costs nothing; but the copy of a short text runs
// each use about once, and in a 64-byte text they were a fifth of its
// instructions (bench/README.md). So a short text loads them from tables
// whose address is hidden from the compiler, which can then neither build
// them from immediates again nor take them out of a loop: a loop that
// loads its constants in every block is a fifth slower on UTF-16.
struct BuiltConstants {
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i bytes(char byte) { return _mm256_set1_epi8(byte); }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i lane_bits() {
        return _mm256_set1_epi64x(static_cast<long long>(LANE_BITS));
    }
    // Bit i % 8 of mask byte i / 8, in byte i of each 8.
    static constexpr std::uint64_t LANE_BITS = 0x8040201008040201;
};

// Row b holds 32 bytes b, row 256 the lane bits.
struct alignas(32) ConstantRows {
    std::array<std::array<std::uint8_t, 32>, 257> rows;
};

inline constexpr ConstantRows CONSTANT_ROWS = [] {
    ConstantRows table{};
    for (unsigned b = 0; b < 256; ++b) table.rows[b].fill(static_cast<std::uint8_t>(b));
    for (unsigned i = 0; i < 32; ++i)
        table.rows[256][i] = static_cast<std::uint8_t>(BuiltConstants::LANE_BITS >> (8 * (i % 8)));
    return table;
}();

struct LoadedConstants {
    // The rows at an address the empty asm says it may have changed.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i row(std::size_t r) {
        const ConstantRows* table = &CONSTANT_ROWS;
        asm("" : "+r"(table));
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->rows[r].data()));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i bytes(char byte) { return row(static_cast<unsigned char>(byte)); }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i lane_bits() { return row(256); }
};

template <class Constants>
struct Avx2Path {
    static constexpr BlockCopiers NARROWER = sse2_copiers;
    static constexpr std::size_t WIDTH = 32;
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i load(const char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i lanes_equal(const char* p, char byte) {
        return _mm256_cmpeq_epi8(load(p), Constants::bytes(byte));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::uint64_t mask_of(__m256i lanes) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::uint64_t equal(const char* p, char byte) {
        return mask_of(lanes_equal(p, byte));
    }
    // The tags of the block at p, lane by lane as tags_by_case() finds
    // them: the middle bytes take two compares, an or and an exclusive or
    // where comparing each tag's own takes four compares and their ands,
    // and the loop keeps two constants fewer in registers.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::uint64_t tags(const char* p) {
        return tags_of(load(p), load(p + 1), load(p + 2), load(p + 3));
    }
    // As SSE2's: the block moved by one to three bytes, zeros shifted in,
    // stands for the bytes a text's last block lacks. A move across the
    // two halves takes the upper half, zeros above it, and an align.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::uint64_t last_tags(const char* p) {
        const __m256i first = load(p);
        const __m256i upper = _mm256_permute2x128_si256(first, first, 0x81);
        return tags_of(first, _mm256_alignr_epi8(upper, first, 1), _mm256_alignr_epi8(upper, first, 2),
                       _mm256_alignr_epi8(upper, first, 3));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::uint64_t tags_of(__m256i first, __m256i second, __m256i third,
                                                              __m256i fourth) {
        static_assert(TAG_MIDDLES_BY_CASE);
        const __m256i folded = _mm256_cmpeq_epi8(_mm256_or_si256(second, Constants::bytes(CASE_BIT)),
                                                 Constants::bytes(TAG_SECOND_FOLDED));
        const __m256i same_case =
            _mm256_cmpeq_epi8(_mm256_xor_si256(second, third), Constants::bytes(TAG_MIDDLE_DIFFERENCE));
        const __m256i ends = _mm256_and_si256(_mm256_cmpeq_epi8(first, Constants::bytes(TAG_BEGIN)),
                                              _mm256_cmpeq_epi8(fourth, Constants::bytes(TAG_LAST)));
        return mask_of(_mm256_and_si256(ends, _mm256_and_si256(folded, same_case)));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) void copy(const char* in, char* out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), load(in));
    }
    // The lanes of a 32-bit mask: lane i takes mask byte i / 8 by a shuffle
    // within each 128-bit half, then tests its own bit.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m256i lanes_of(std::uint64_t mask) {
        const __m256i spread = _mm256_shuffle_epi8(
            _mm256_set1_epi32(static_cast<int>(mask)),
            _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
        const __m256i bit = Constants::lane_bits();
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    }
    // The shuffle rows of 16 bytes whose keep mask is `keep16`: the lower
    // row for the lower 8 bytes, the upper row for the upper 8.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) __m128i rows_16(unsigned keep16) {
        return Sse2::rows(&PACK_ROWS[keep16 & 0xff], &UPPER_PACK_ROWS[keep16 >> 8 & 0xff]);
    }
    // Left-packs by table as pack_16() does, both halves in one shuffle:
    // within each 16-byte lane, the lower row packs its lower 8 bytes and
    // the upper row its upper 8. The four runs are stored behind each
    // other; where each begins is a count of the keep mask's bits below
    // it, so that no store waits for another.
    BR2NL_PRIMITIVE(BR2NL_AVX2_FEATURES) std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep,
                                                         char* out) {
        const __m256i newlined = _mm256_blendv_epi8(load(in), Constants::bytes('\n'), lanes_of(tags));
        const auto kept = static_cast<unsigned>(keep);
        const __m256i rows = _mm256_inserti128_si256(_mm256_castsi128_si256(rows_16(kept & 0xffff)), rows_16(kept >> 16), 1);
        const __m256i packed = _mm256_shuffle_epi8(newlined, rows);
        Sse2::store_halves(_mm256_castsi256_si128(packed), out, _mm_popcnt_u32(kept & 0xff));
        Sse2::store_halves(_mm256_extracti128_si256(packed, 1), out + _mm_popcnt_u32(kept & 0xffff), _mm_popcnt_u32(kept >> 16 & 0xff));
        return static_cast<std::size_t>(_mm_popcnt_u32(kept));
    }
};

using Avx2 = Avx2Path<BuiltConstants>;
BR2NL_COPIERS(avx2, Avx2, Avx2Path<LoadedConstants>, BR2NL_AVX2_FEATURES)

// One compress leaves out the bytes behind each tag's first one, which a
// blend has turned into the newline.
struct Avx512 {
    static constexpr BlockCopiers NARROWER = avx2_copiers;
    static constexpr std::size_t WIDTH = 64;
    static constexpr bool COPIES_TAGLESS_BLOCKS = false;
    BR2NL_PRIMITIVE(BR2NL_AVX512_FEATURES) std::uint64_t equal(const char* p, char byte) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(byte));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX512_FEATURES) void copy(const char* in, char* out) {
        _mm512_storeu_si512(out, _mm512_loadu_si512(in));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX512_FEATURES) __m512i newlined(const char* in, std::uint64_t tags) {
        return _mm512_mask_blend_epi8(tags, _mm512_loadu_si512(in), _mm512_set1_epi8('\n'));
    }
    BR2NL_PRIMITIVE(BR2NL_AVX512_FEATURES) std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep,
                                                           char* out) {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, newlined(in, tags)));
        return static_cast<std::size_t>(__builtin_popcountll(keep));
    }
    // Each tag keeps its newline, so a block with a tag keeps a byte and the
    // shift is less than 64.
    BR2NL_PRIMITIVE(BR2NL_AVX512_FEATURES) std::size_t pack_kept(const char* in, std::uint64_t tags,
                                                                std::uint64_t keep, char* out) {
        const auto kept = static_cast<unsigned>(__builtin_popcountll(keep));
        const std::uint64_t stored = ~std::uint64_t{0} >> (64 - kept);
        _mm512_mask_storeu_epi8(out, stored, _mm512_maskz_compress_epi8(keep, newlined(in, tags)));
        return kept;
    }
};

BR2NL_COPIERS(avx512, Avx512, Avx512, BR2NL_AVX512_FEATURES)

}  // namespace

const BlockCopiers* yy_native_x86_copiers(BlockPath path) {
    __builtin_cpu_init();
    switch (path) {
    case BlockPath::SSE2:
        return BR2NL_SUPPORTED(BR2NL_SSE2_FEATURES) ? &sse2_copiers : nullptr;
    case BlockPath::AVX2:
        return BR2NL_SUPPORTED(BR2NL_AVX2_FEATURES) ? &avx2_copiers : nullptr;
    case BlockPath::AVX512:
        return BR2NL_SUPPORTED(BR2NL_AVX512_FEATURES) ? &avx512_copiers : nullptr;
    case BlockPath::PORTABLE:
    case BlockPath::NEON:
        break;
    }
    return nullptr;
}

}  // namespace br2nl

#endif
