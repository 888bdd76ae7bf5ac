// Test programs link the scanner without the support library and supply
// yywrap() here, so that a test can decide what happens at end of input.
#ifndef BR2NL_TESTS_HOOK_H
#define BR2NL_TESTS_HOOK_H

#include <functional>

namespace br2nl::testing {

// What yywrap() runs. Empty (the default) means "no further input": return 1.
extern std::function<int()> wrap_hook;

// Sets wrap_hook for the lifetime of the object.
class ScopedWrapHook {
  public:
    explicit ScopedWrapHook(std::function<int()> hook) { wrap_hook = std::move(hook); }
    ~ScopedWrapHook() { wrap_hook = nullptr; }
    ScopedWrapHook(const ScopedWrapHook&) = delete;
    ScopedWrapHook& operator=(const ScopedWrapHook&) = delete;
};

}  // namespace br2nl::testing

#endif
