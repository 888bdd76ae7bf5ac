#include "runtime/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/output.h"

namespace br2nl {

void yy_fatal_error(const char* msg) {
    // Everything scanned before the failure still reaches the output.
    yy_output_hand_over_at_exit();
    std::fprintf(stderr, "%s\n", msg);
    std::exit(2);
}

}  // namespace br2nl
