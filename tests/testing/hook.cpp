/*
 * Forwards yywrap() to a replaceable function, looked up on each call.
 */
#include "testing/hook.h"

#include "br2nl.h"

namespace br2nl::testing {
std::function<int()> wrap_hook;
}

extern "C" int yywrap() { return br2nl::testing::wrap_hook ? br2nl::testing::wrap_hook() : 1; }
