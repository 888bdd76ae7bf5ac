// Opens the target region of an instruction set: every function declared
// from here to target_end.h is built for the features BR2NL_TARGET names
// (a string literal, comma-separated, as the path's row in paths.h names
// them), so that the kernel included inside needs no attribute of its own
// and vectors pass freely between its functions. Include the headers the
// region's code uses before it, so that nothing of theirs is built for
// features the processor may lack. No include guard: each path's file
// opens its region once.
#ifndef BR2NL_TARGET
#error "define BR2NL_TARGET before including block_paths/target_begin.h"
#endif

#define BR2NL_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define BR2NL_TARGET_PUSH(features) \
    BR2NL_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#else
#define BR2NL_TARGET_PUSH(features) BR2NL_PRAGMA(GCC push_options) BR2NL_PRAGMA(GCC target(features))
#endif
BR2NL_TARGET_PUSH(BR2NL_TARGET)
