// The AVX-512 path: blocks of 64 bytes, one a step, each left-packed by one
// compress (X86Pack::BY_COMPRESS), which needs VBMI2.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "block_paths/ops.h"
#include "block_paths/pack_tables.h"
#include "block_paths/paths.h"
#include "block_paths/x86_emulated.h"
#include "block_paths/x86_shape.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace br2nl {
namespace {

// Its tags are found by comparing each tag's bytes: a compare into a mask
// costs as little as one by case, and the masks are and-ed as numbers.
struct Avx512Shape {
    static constexpr std::size_t WIDTH = 64;
    static constexpr X86Pack PACK = X86Pack::BY_COMPRESS;
    static constexpr bool TAGS_BY_CASE = false;
    template <Instructions HOW>
    static constexpr BlockCopiers NARROWER = COPIERS<BlockPath::AVX2, HOW>;
};

namespace emulated {
#include "block_paths/kernel.h"
#include "block_paths/x86_ops.h"
using Ops = X86Ops<EmulatedX86<64>, Avx512Shape, Instructions::EMULATED>;
}  // namespace emulated

}  // namespace

BR2NL_COPIERS(BlockPath::AVX512, Instructions::EMULATED, emulated::copy_in_blocks<emulated::Ops>,
              emulated::copy_to_end_x86<emulated::Ops>)

}  // namespace br2nl

#if defined(__x86_64__)
#define BR2NL_TARGET "avx512f,avx512bw,avx512vbmi2,avx2,bmi,popcnt"
#include "block_paths/target_begin.h"

namespace br2nl {

static_assert(path_checks::same_string(BR2NL_TARGET, block_path_row(BlockPath::AVX512).features));

namespace {
namespace native {
#include "block_paths/kernel.h"
#include "block_paths/x86_ops.h"

// The 64-byte layer of x86 instructions (x86_ops.h) as the processor's
// own, whose compares give masks.
struct Avx512Layer {
    using Vec = __m512i;
    using Lanes = std::uint64_t;
    static constexpr std::size_t WIDTH = 64;
    BR2NL_INLINE static Vec load(const char* p) { return _mm512_loadu_si512(p); }
    BR2NL_INLINE static void store(char* p, Vec v) { _mm512_storeu_si512(p, v); }
    BR2NL_INLINE static Vec bytes(char c) { return _mm512_set1_epi8(c); }
    BR2NL_INLINE static Lanes equal(Vec a, Vec b) { return _mm512_cmpeq_epi8_mask(a, b); }
    BR2NL_INLINE static std::uint64_t mask_of(Lanes lanes) { return lanes; }
    BR2NL_INLINE static unsigned popcount(std::uint64_t m) { return static_cast<unsigned>(__builtin_popcountll(m)); }
    BR2NL_INLINE static Vec blend(Lanes lanes, Vec a, Vec b) { return _mm512_mask_blend_epi8(lanes, a, b); }
    BR2NL_INLINE static Vec compress(std::uint64_t keep, Vec v) { return _mm512_maskz_compress_epi8(keep, v); }
    BR2NL_INLINE static void store_first(char* p, std::uint64_t stored, Vec v) { _mm512_mask_storeu_epi8(p, stored, v); }
};

using Ops = X86Ops<Avx512Layer, Avx512Shape, Instructions::NATIVE>;
}  // namespace native
}  // namespace

BR2NL_COPIERS(BlockPath::AVX512, Instructions::NATIVE, native::copy_in_blocks<native::Ops>,
              native::copy_to_end_x86<native::Ops>)

}  // namespace br2nl

#include "block_paths/target_end.h"
#endif
