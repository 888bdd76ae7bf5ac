// The kernel, the x86 Ops and the code-unit kernel over them: what each
// namespace that builds x86 copiers includes, inside the target region of
// a native path or outside any region for the emulations (kernel.h says
// why each gets its own copy). No include guard.
#include "block_paths/kernel.h"
#include "block_paths/x86_ops.h"
#include "block_paths/code_units_kernel.h"
#include "block_paths/code_units_x86.h"
