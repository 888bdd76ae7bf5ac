// The AVX-512 path: blocks of 64 bytes, one a step, each left-packed by one
// compress (X86Pack::BY_COMPRESS), which needs VBMI2.
#include "block_paths/x86_emulated.h"

namespace br2nl {

using Avx512Shape = X86ShapeOf<64, X86Pack::BY_COMPRESS, X86Tags::BY_EACH_TAG, BlockPath::AVX2>;

}  // namespace br2nl

BR2NL_EMULATED_X86_PATH(br2nl::BlockPath::AVX512, br2nl::Avx512Shape)

#if defined(__x86_64__)
#define BR2NL_TARGET_PATH br2nl::BlockPath::AVX512
#define BR2NL_TARGET "avx512f,avx512bw,avx512vbmi2,avx2,bmi,popcnt"
#include "block_paths/target_begin.h"

namespace br2nl::avx512_native {
#include "block_paths/x86_kernels.h"

// The 64-byte layer of x86 instructions (x86_ops.h) as the processor's
// own, whose compares give masks.
struct Avx512Layer {
    using Vec = __m512i;
    using Lanes = std::uint64_t;
    static constexpr std::size_t WIDTH = 64;
    BR2NL_INLINE static Vec load(const char* p) { return _mm512_loadu_si512(p); }
    BR2NL_INLINE static void store(char* p, Vec v) { _mm512_storeu_si512(p, v); }
    // Past the cache, at an address aligned to 64; the fence orders such
    // stores before every later one. Both widths of code unit convert
    // faster streamed (code_units_kernel.h).
    BR2NL_INLINE static void stream(char* p, Vec v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v); }
    BR2NL_INLINE static void fence() { _mm_sfence(); }
    static constexpr std::size_t STREAMED_UNIT = 2;
    BR2NL_INLINE static Vec bytes(char c) { return _mm512_set1_epi8(c); }
    BR2NL_INLINE static Lanes equal(Vec a, Vec b) { return _mm512_cmpeq_epi8_mask(a, b); }
    BR2NL_INLINE static Vec either(Vec a, Vec b) { return _mm512_or_si512(a, b); }
    BR2NL_INLINE static Vec differ(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    BR2NL_INLINE static Vec or_differ(Vec acc, Vec a, Vec b) { return _mm512_ternarylogic_epi32(acc, a, b, 0xf6); }
    BR2NL_INLINE static Vec least(Vec a, Vec b) { return _mm512_min_epu8(a, b); }
    BR2NL_INLINE static std::uint64_t zeros(Vec v) { return _mm512_testn_epi8_mask(v, v); }
    BR2NL_INLINE static std::uint64_t mask_of(Lanes lanes) { return lanes; }
    BR2NL_INLINE static unsigned popcount(std::uint64_t m) { return static_cast<unsigned>(__builtin_popcountll(m)); }
    BR2NL_INLINE static Vec blend(Lanes lanes, Vec a, Vec b) { return _mm512_mask_blend_epi8(lanes, a, b); }
    BR2NL_INLINE static Vec compress(std::uint64_t keep, Vec v) { return _mm512_maskz_compress_epi8(keep, v); }
    // A pack works within each 16 bytes, leaving a's and b's 8 in turn:
    // the move of 64-bit lanes puts a's first. (Masked with every lane,
    // since g++ 12 takes the unmasked form's undefined source for a read
    // of an uninitialised value.)
    BR2NL_INLINE static Vec halves_in_order(Vec packed) {
        return _mm512_maskz_permutexvar_epi64(0xff, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
    }
    BR2NL_INLINE static Vec narrow_16(Vec a, Vec b) { return halves_in_order(_mm512_packus_epi16(a, b)); }
    BR2NL_INLINE static Vec narrow_32(Vec a, Vec b) { return halves_in_order(_mm512_packs_epi32(a, b)); }
    BR2NL_INLINE static void store_first(char* p, std::uint64_t stored, Vec v) {
        _mm512_mask_storeu_epi8(p, stored, v);
    }
};
}  // namespace br2nl::avx512_native

BR2NL_NATIVE_X86_PATH(br2nl::avx512_native, Avx512Layer, br2nl::Avx512Shape)

#include "block_paths/target_end.h"
#endif
