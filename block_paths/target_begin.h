// Opens the target region of the path BR2NL_TARGET_PATH: every function
// declared from here to target_end.h is built for the features
// BR2NL_TARGET names (a string literal, comma-separated), which must be
// those the path's row in paths.h names, so that the kernel included
// inside needs no attribute of its own and vectors pass freely between its
// functions. Include the headers the region's code uses before it, so
// that nothing of theirs is built for features the processor may lack; the
// processor's intrinsics are included here. No include guard: each path's
// file opens its region once.
#if !defined(BR2NL_TARGET) || !defined(BR2NL_TARGET_PATH)
#error "define BR2NL_TARGET and BR2NL_TARGET_PATH before including block_paths/target_begin.h"
#endif

#include "block_paths/paths.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

static_assert(br2nl::path_checks::same_string(BR2NL_TARGET, br2nl::block_path_row(BR2NL_TARGET_PATH).features),
              "the target region's features are not its path's row's");

#define BR2NL_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define BR2NL_TARGET_PUSH(features) \
    BR2NL_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#else
#define BR2NL_TARGET_PUSH(features) BR2NL_PRAGMA(GCC push_options) BR2NL_PRAGMA(GCC target(features))
#endif
BR2NL_TARGET_PUSH(BR2NL_TARGET)
