// The 16-byte layer of x86 instructions (x86_ops.h) as the processor's
// own, SSE2: the SSE2 path's layer, and the halves of the AVX2 path's.
// Included inside a target region that has SSE2, and inside a namespace of
// the path's own (see kernel.h): no include guard. Include <immintrin.h>
// first.

struct Sse2Layer {
    using Vec = __m128i;
    using Lanes = __m128i;
    static constexpr std::size_t WIDTH = 16;
    BR2NL_INLINE static Vec load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // No store past the cache: the SSE2 path's code units convert slower
    // streamed, bound by its instructions, not by memory.
    BR2NL_INLINE static void store(char* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    BR2NL_INLINE static Vec bytes(char c) { return _mm_set1_epi8(c); }
    BR2NL_INLINE static Lanes equal(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
    BR2NL_INLINE static std::uint64_t mask_of(Lanes lanes) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
    }
    BR2NL_INLINE static Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
    BR2NL_INLINE static Vec either(Vec a, Vec b) { return _mm_or_si128(a, b); }
    BR2NL_INLINE static Vec differ(Vec a, Vec b) { return _mm_xor_si128(a, b); }
    BR2NL_INLINE static Vec but_not(Vec a, Vec b) { return _mm_andnot_si128(a, b); }
    // The signed 16-bit lanes of a, then b, each saturated to a byte.
    BR2NL_INLINE static Vec narrow_16(Vec a, Vec b) { return _mm_packus_epi16(a, b); }
    // The signed 32-bit lanes of a, then b, each saturated to 16 bits.
    BR2NL_INLINE static Vec narrow_32(Vec a, Vec b) { return _mm_packs_epi32(a, b); }
    template <int N>
    BR2NL_INLINE static Vec shifted(Vec v) {
        return _mm_srli_si128(v, N);
    }
    template <int BITS>
    BR2NL_INLINE static Vec shift_right_64(Vec v) {
        return _mm_srli_epi64(v, BITS);
    }
    // Each row loaded straight into its half.
    BR2NL_INLINE static Vec rows(const std::uint64_t* lower, const std::uint64_t* upper) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(upper)));
    }
    // Each half stored straight from the register. The store-high is the
    // one for __m64: the one for a double is, in g++'s header, a plain store
    // of a double, which must be aligned, and `out` may be any byte.
    BR2NL_INLINE static void store_halves(Vec v, char* out, std::size_t upper_at) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + upper_at), _mm_castsi128_ps(v));
    }
};
