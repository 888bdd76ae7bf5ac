/*
 * Forwards each request unchanged to the C heap, so a failed allocation returns null.
 */
#include "runtime/memory.h"

#include <cstdlib>

namespace br2nl {

void* yy_mem_alloc(yy_size_t size) { return std::malloc(size); }

void* yy_mem_realloc(void* ptr, yy_size_t size) { return std::realloc(ptr, size); }

void yy_mem_free(void* ptr) { std::free(ptr); }

}  // namespace br2nl
