/*
 * The end-of-input hook's default for the shared scanner: no input follows
 * the first end of input. It is the whole of libbr2nl_yywrap.so, which
 * libbr2nl.so loads, so that a host that only converts memory, or scans one
 * input, links libbr2nl.so and loads it with RTLD_NOW without a yywrap()
 * of its own. The loader looks in that library only after the program and
 * every library the program names, so a host's own yywrap() replaces it
 * wherever it is linked. The support library's yywrap() returns the same 1.
 */
#include "br2nl.h"

int yywrap(void) { return 1; }
