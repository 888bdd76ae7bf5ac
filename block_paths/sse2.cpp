// The SSE2 path: blocks of 16 bytes, four a step, on every x86-64
// processor. SSE2 has no byte shuffle: each block is left-packed in its
// register, 8 bytes at a time (X86Pack::IN_REGISTERS).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "block_paths/ops.h"
#include "block_paths/pack_tables.h"
#include "block_paths/x86_emulated.h"
#include "block_paths/x86_shape.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace br2nl {
namespace {

struct Sse2Shape {
    static constexpr std::size_t WIDTH = 16;
    static constexpr X86Pack PACK = X86Pack::IN_REGISTERS;
    static constexpr bool TAGS_BY_CASE = true;
    template <Instructions>
    static constexpr BlockCopiers NARROWER = BYTE_COPIERS;
};

namespace emulated {
#include "block_paths/kernel.h"
#include "block_paths/x86_ops.h"
using Ops = X86Ops<EmulatedX86<16>, Sse2Shape, Instructions::EMULATED>;
}  // namespace emulated

}  // namespace

BR2NL_COPIERS(BlockPath::SSE2, Instructions::EMULATED, emulated::copy_in_blocks<emulated::Ops>,
              emulated::copy_to_end_x86<emulated::Ops>)

}  // namespace br2nl

#if defined(__x86_64__)
#define BR2NL_TARGET "sse2"
#include "block_paths/target_begin.h"

namespace br2nl {

static_assert(path_checks::same_string(BR2NL_TARGET, block_path_row(BlockPath::SSE2).features));

namespace {
namespace native {
#include "block_paths/kernel.h"
#include "block_paths/sse2_layer.h"
#include "block_paths/x86_ops.h"
using Ops = X86Ops<Sse2Layer, Sse2Shape, Instructions::NATIVE>;
}  // namespace native
}  // namespace

BR2NL_COPIERS(BlockPath::SSE2, Instructions::NATIVE, native::copy_in_blocks<native::Ops>,
              native::copy_to_end_x86<native::Ops>)

}  // namespace br2nl

#include "block_paths/target_end.h"
#endif
