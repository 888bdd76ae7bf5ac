// The AVX2 path: blocks of 32 bytes, two a step, left-packed by a byte
// shuffle by table (X86Pack::BY_SHUFFLE), 8 bytes at a time.
#include <array>

#include "block_paths/x86_emulated.h"

namespace br2nl {

using Avx2Shape = X86ShapeOf<32, X86Pack::BY_SHUFFLE, X86Tags::BY_CASE, BlockPath::SSE2>;

}  // namespace br2nl

BR2NL_EMULATED_X86_PATH(br2nl::BlockPath::AVX2, br2nl::Avx2Shape)

#if defined(__x86_64__)
namespace br2nl {
namespace {

// Row b holds 32 bytes b, row 256 the lane bits (LoadedConstants below).
struct alignas(32) ConstantRows {
    std::array<std::array<std::uint8_t, 32>, 257> rows;
};

inline constexpr ConstantRows CONSTANT_ROWS = [] {
    ConstantRows table{};
    for (unsigned b = 0; b < 256; ++b) table.rows[b].fill(static_cast<std::uint8_t>(b));
    for (unsigned i = 0; i < 32; ++i) table.rows[256][i] = static_cast<std::uint8_t>(LANE_BITS >> (8 * (i % 8)));
    return table;
}();

}  // namespace
}  // namespace br2nl

#define BR2NL_TARGET_PATH br2nl::BlockPath::AVX2
#define BR2NL_TARGET "avx2,bmi,popcnt"
#include "block_paths/target_begin.h"

namespace br2nl::avx2_native {
#include "block_paths/x86_kernels.h"
#include "block_paths/sse2_layer.h"

// The AVX2 path's constant vectors: 32 copies of one byte, or the lane
// bits. g++ builds each from an immediate, with three instructions, in
// every branch that uses it, where clang folds a load of it into the
// instruction that uses it. A loop keeps them in registers, and there
// building costs nothing; but the copy of a short text runs each use
// about once, and in a 64-byte text they were a fifth of its
// instructions. So a short text loads them from tables whose address is
// hidden from the compiler, which can then neither build them from
// immediates again nor take them out of a loop: a loop that loads its
// constants in every block is a fifth slower on UTF-16.
struct BuiltConstants {
    BR2NL_INLINE static __m256i bytes(char byte) { return _mm256_set1_epi8(byte); }
    BR2NL_INLINE static __m256i lane_bits() { return _mm256_set1_epi64x(static_cast<long long>(LANE_BITS)); }
};

struct LoadedConstants {
    // The rows at an address the empty asm says it may have changed.
    BR2NL_INLINE static __m256i row(std::size_t r) {
        const ConstantRows* table = &CONSTANT_ROWS;
        asm("" : "+r"(table));
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(table->rows[r].data()));
    }
    BR2NL_INLINE static __m256i bytes(char byte) { return row(static_cast<unsigned char>(byte)); }
    BR2NL_INLINE static __m256i lane_bits() { return row(256); }
};

// The 32-byte layer of x86 instructions (x86_ops.h) as the processor's
// own, its constants taken as `Constants` says.
template <class Constants>
struct Avx2Layer {
    using Vec = __m256i;
    using Lanes = __m256i;
    using Half = Sse2Layer;
    static constexpr std::size_t WIDTH = 32;
    BR2NL_INLINE static Vec load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    BR2NL_INLINE static void store(char* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Past the cache, at an address aligned to 32; the fence orders such
    // stores before every later one. Four-byte code units convert faster
    // streamed; two-byte ones do not, bound by the instructions of their
    // steps, which are half as long (code_units_kernel.h).
    BR2NL_INLINE static void stream(char* p, Vec v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
    BR2NL_INLINE static void fence() { _mm_sfence(); }
    static constexpr std::size_t STREAMED_UNIT = 4;
    BR2NL_INLINE static Vec bytes(char c) { return Constants::bytes(c); }
    BR2NL_INLINE static Lanes equal(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    BR2NL_INLINE static std::uint64_t mask_of(Lanes lanes) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
    }
    BR2NL_INLINE static unsigned popcount(unsigned m) { return static_cast<unsigned>(_mm_popcnt_u32(m)); }
    BR2NL_INLINE static Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    BR2NL_INLINE static Vec either(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    BR2NL_INLINE static Vec differ(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    // A pack works within each half, leaving a's and b's 8 bytes in turn:
    // the move of 64-bit quarters puts a's first.
    BR2NL_INLINE static Vec narrow_16(Vec a, Vec b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8);
    }
    BR2NL_INLINE static Vec narrow_32(Vec a, Vec b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xd8); }
    // A move across the two halves takes the upper half, zeros above it,
    // and an align.
    template <int N>
    BR2NL_INLINE static Vec shifted(Vec v) {
        return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, N);
    }
    BR2NL_INLINE static Vec repeat_32(std::uint32_t n) { return _mm256_set1_epi32(static_cast<int>(n)); }
    BR2NL_INLINE static Vec repeat_64(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
        return _mm256_setr_epi64x(static_cast<long long>(a), static_cast<long long>(b), static_cast<long long>(c),
                                  static_cast<long long>(d));
    }
    BR2NL_INLINE static Vec lane_bits() { return Constants::lane_bits(); }
    BR2NL_INLINE static Vec shuffle(Vec v, Vec rows) { return _mm256_shuffle_epi8(v, rows); }
    BR2NL_INLINE static Vec blend(Lanes lanes, Vec a, Vec b) { return _mm256_blendv_epi8(a, b, lanes); }
    BR2NL_INLINE static Vec join(__m128i lower, __m128i upper) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lower), upper, 1);
    }
    BR2NL_INLINE static __m128i lower(Vec v) { return _mm256_castsi256_si128(v); }
    BR2NL_INLINE static __m128i upper(Vec v) { return _mm256_extracti128_si256(v, 1); }
};

using Ops = X86Ops<Avx2Layer<BuiltConstants>, Avx2Shape, Instructions::NATIVE>;
using ShortTextOps = X86Ops<Avx2Layer<LoadedConstants>, Avx2Shape, Instructions::NATIVE>;
}  // namespace br2nl::avx2_native

// As BR2NL_NATIVE_X86_COPIERS, but short texts with their own constants.
BR2NL_COPIERS(BR2NL_TARGET_PATH, br2nl::Instructions::NATIVE,
              br2nl::avx2_native::copy_in_blocks<br2nl::avx2_native::Ops>,
              (br2nl::avx2_native::copy_to_end_x86<br2nl::avx2_native::Ops, br2nl::avx2_native::ShortTextOps>),
              br2nl::avx2_native::copy_html_to_end<br2nl::avx2_native::Ops>)
BR2NL_NATIVE_X86_CODE_UNIT_COPIERS(br2nl::avx2_native, Avx2Layer<br2nl::avx2_native::BuiltConstants>)

#include "block_paths/target_end.h"
#endif
