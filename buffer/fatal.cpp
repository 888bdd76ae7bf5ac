#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace br2nl {

void yy_fatal_error(const char* msg) {
    std::fprintf(stderr, "%s\n", msg);
    std::exit(2);
}

}  // namespace br2nl
