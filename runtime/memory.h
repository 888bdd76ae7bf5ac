// The only way the scanner obtains and releases memory. The wrappers make
// no checks of their own: every caller tests for null.
//
// memory.cpp defines these three functions and nothing else, so that a test
// program can define them itself and the linker leaves memory.o out of it:
// that is how the tests make an allocation fail (fault_injection_test).
#ifndef BR2NL_RUNTIME_MEMORY_H
#define BR2NL_RUNTIME_MEMORY_H

#include "br2nl.h"

namespace br2nl {

void* yy_mem_alloc(yy_size_t size);
void* yy_mem_realloc(void* ptr, yy_size_t size);
void yy_mem_free(void* ptr);

}  // namespace br2nl

#endif
