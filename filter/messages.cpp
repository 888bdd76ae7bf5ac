/*
 * Prints one line to stderr per call, ignoring a failed write.
 */
#include "filter/messages.h"

#include <cstdio>

namespace br2nl {

void report_file(const char* program, const char* name, const char* reason) {
    std::fprintf(stderr, "%s: %s: %s\n", program, name, reason);
}

}  // namespace br2nl
