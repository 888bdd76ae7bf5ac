// The only way the scanner obtains and releases memory. The wrappers make
// no checks of their own: every caller tests for null.
#ifndef BR2NL_BUFFER_MEMORY_H
#define BR2NL_BUFFER_MEMORY_H

#include "br2nl.h"

namespace br2nl {

void* yy_mem_alloc(yy_size_t size);
void* yy_mem_realloc(void* ptr, yy_size_t size);
void yy_mem_free(void* ptr);

}  // namespace br2nl

#endif
