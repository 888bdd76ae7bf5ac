#include "fatal.h"

#include <cstdio>
#include <cstdlib>

#include "scanner/output.h"

namespace br2nl {

void yy_fatal_error(const char* msg) {
    // Everything scanned before the failure still reaches the output.
    yy_output_flush_at_exit();
    std::fprintf(stderr, "%s\n", msg);
    std::exit(2);
}

}  // namespace br2nl
