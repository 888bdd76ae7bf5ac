// The default end-of-input hook: no input follows the first end of input.
// A host that chains several inputs links its own yywrap() instead.
#include "br2nl.h"

extern "C" int yywrap() { return 1; }
