// The block path's vector copiers for x86-64: SSE2 (16 bytes a step, every
// x86-64 processor), AVX2 (32) and AVX-512 with VBMI2 (64). Each function
// carries its instruction set as a target attribute rather than the whole
// file being compiled for it, so that no code a processor without it may
// run is ever built with it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "blocks.h"
#include "tags.h"

namespace br2nl {
namespace {

static_assert(TAG_LENGTH == 4, "the lookahead below loads the block shifted by one to three bytes");

// Writes the `end` bytes of the block at `in` to `out` with each tag that
// `tags` marks turned into a newline, as a run of copies of `W` bytes each,
// every copy overwriting the tail of the one before. Reads up to 2W + 2
// bytes at `in` and writes up to 2W bytes at `out`. Returns where the text
// goes on: behind the last tag when that reaches into the next block.
template <std::size_t W>
Copied copy_around_tags(char* in, char* out, std::uint64_t tags, std::size_t end) {
    std::size_t from = 0;
    for (; tags != 0; tags &= tags - 1) {
        const auto at = static_cast<std::size_t>(__builtin_ctzll(tags));
        std::memcpy(out, in + from, W);
        out += at - from;
        *out++ = '\n';
        from = at + TAG_LENGTH;
    }
    if (from < end) {
        std::memcpy(out, in + from, W);
        out += end - from;
    }
    return {in + (from > end ? from : end), out};
}

// The bits below the lowest set bit of `mask`; all bits when none is set.
constexpr std::uint64_t below_lowest(std::uint64_t mask) { return mask ? (mask & (~mask + 1)) - 1 : ~std::uint64_t{0}; }

__attribute__((target("sse2"))) std::uint32_t equal_16(const char* p, char byte) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(byte))));
}

__attribute__((target("avx2"))) std::uint32_t equal_32(const char* p, char byte) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(byte))));
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t equal_64(const char* p, char byte) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(byte));
}

// The positions of the block at `p` where a tag begins, given those where
// TAG_BEGIN stands.
template <typename Mask, Mask (*equal)(const char*, char)>
inline __attribute__((always_inline)) Mask tags_in_block(const char* p, Mask begins) {
    Mask tags = 0;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        Mask m = begins;
        for (std::size_t i = 1; i < TAG_LENGTH; ++i) m &= equal(p + i, TAGS.bytes[t][i]);
        tags |= m;
    }
    return tags;
}

// The SSE2 and AVX2 copiers: blocks of W bytes, compared with `equal`.
template <std::size_t W, typename Mask, Mask (*equal)(const char*, char)>
inline __attribute__((always_inline)) Copied copy_with_copies(char* in, const char* limit, const char* text_end,
                                                               char* out) {
    // copy_around_tags() reads 2W + 2 bytes and writes 2W. A tag may have
    // taken `in` up to three bytes past `limit`.
    while (limit - in >= static_cast<std::ptrdiff_t>(2 * W) && text_end - in >= static_cast<std::ptrdiff_t>(2 * W + 3)) {
        const Mask nul = equal(in, 0);
        const Mask begins = equal(in, TAG_BEGIN);
        if ((nul | begins) == 0) {
            std::memcpy(out, in, W);
            in += W;
            out += W;
            continue;
        }
        const std::uint64_t before_nul = below_lowest(nul);
        const Copied c = copy_around_tags<W>(in, out, tags_in_block<Mask, equal>(in, begins) & before_nul,
                                             nul ? static_cast<std::size_t>(__builtin_ctzll(nul)) : W);
        in = c.in;
        out = c.out;
        if (nul) return c;
    }
    return yy_copy_portable(in, limit, text_end, out);
}

}  // namespace

__attribute__((target("sse2"))) Copied yy_copy_sse2(char* in, const char* limit, const char* text_end, char* out) {
    return copy_with_copies<16, std::uint32_t, equal_16>(in, limit, text_end, out);
}

__attribute__((target("avx2,bmi"))) Copied yy_copy_avx2(char* in, const char* limit, const char* text_end,
                                                         char* out) {
    return copy_with_copies<32, std::uint32_t, equal_32>(in, limit, text_end, out);
}

// One compress instruction leaves out the three bytes behind each tag's
// first byte, which a blend has turned into the newline.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt"))) Copied yy_copy_avx512(char* in,
                                                                                          const char* limit,
                                                                                          const char* text_end,
                                                                                          char* out) {
    constexpr std::size_t W = 64;
    static_assert(W <= BLOCK_SIZE_MAX);
    // A tag may have taken `in` up to three bytes past `limit`.
    while (limit - in >= static_cast<std::ptrdiff_t>(W) && text_end - in >= static_cast<std::ptrdiff_t>(W + 3)) {
        const __m512i bytes = _mm512_loadu_si512(in);
        const std::uint64_t nul = _mm512_testn_epi8_mask(bytes, bytes);
        const std::uint64_t begins = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(TAG_BEGIN));
        if ((nul | begins) == 0) {
            _mm512_storeu_si512(out, bytes);
            in += W;
            out += W;
            continue;
        }
        const std::uint64_t before_nul = below_lowest(nul);
        const std::uint64_t tags = tags_in_block<std::uint64_t, equal_64>(in, begins) & before_nul;
        const std::uint64_t keep = before_nul & ~(tags << 1 | tags << 2 | tags << 3);
        const __m512i newlines = _mm512_mask_blend_epi8(tags, bytes, _mm512_set1_epi8('\n'));
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, newlines));
        out += __builtin_popcountll(keep);
        if (nul) return {in + __builtin_ctzll(nul), out};
        // A tag among the last three bytes reaches into the next block.
        const std::size_t last_tag_end = tags ? 64 - static_cast<std::size_t>(__builtin_clzll(tags)) + 3 : 0;
        in += last_tag_end > W ? last_tag_end : W;
    }
    return yy_copy_portable(in, limit, text_end, out);
}

}  // namespace br2nl

#endif
