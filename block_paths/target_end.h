// Closes the target region that target_begin.h opened.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef BR2NL_TARGET_PUSH
#undef BR2NL_PRAGMA
#undef BR2NL_TARGET
#undef BR2NL_TARGET_PATH
