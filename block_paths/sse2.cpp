// The SSE2 path: blocks of 16 bytes, four a step, on every x86-64
// processor. SSE2 has no byte shuffle: each block is left-packed in its
// register, 8 bytes at a time (X86Pack::IN_REGISTERS).
#include "block_paths/x86_emulated.h"

namespace br2nl {

using Sse2Shape = X86ShapeOf<16, X86Pack::IN_REGISTERS, X86Tags::BY_CASE>;

}  // namespace br2nl

BR2NL_EMULATED_X86_PATH(br2nl::BlockPath::SSE2, br2nl::Sse2Shape)

#if defined(__x86_64__)
#define BR2NL_TARGET_PATH br2nl::BlockPath::SSE2
#define BR2NL_TARGET "sse2"
#include "block_paths/target_begin.h"

namespace br2nl::sse2_native {
#include "block_paths/x86_kernels.h"
#include "block_paths/sse2_layer.h"
}  // namespace br2nl::sse2_native

BR2NL_NATIVE_X86_PATH(br2nl::sse2_native, Sse2Layer, br2nl::Sse2Shape)

#include "block_paths/target_end.h"
#endif
