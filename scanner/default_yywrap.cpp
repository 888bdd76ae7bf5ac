// The end-of-input hook's default: no input follows the first end of
// input. It lets a host that only converts memory, or scans one input,
// link libbr2nl.a or libbr2nl.so, and load libbr2nl.so with RTLD_NOW,
// without a yywrap() of its own.
//
// It is weak, so a host's own yywrap() replaces it wherever it is linked:
// against the archive the host's definition is the strong one (and the
// linker does not even take this object when the host defines the hook),
// and against the shared library the loader looks in the program before
// the library, so the scanner's call reaches the host's. The support
// library's yywrap() returns the same 1.
#include "br2nl.h"

extern "C" __attribute__((weak)) int yywrap() { return 1; }
