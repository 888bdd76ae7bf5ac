// The filter's process entry: scan standard input to standard output.
#include <cstdio>

#include "br2nl.h"

int main() {
    while (yylex() != 0) {
    }
    // The scanner notices a failed write at its next refill; a write that
    // fails only now, when the last buffered output goes out, must not be
    // reported as success either.
    if (std::fflush(yyout) != 0 || std::ferror(yyout)) {
        std::fputs("output in scanner failed\n", stderr);
        return 2;
    }
    return 0;
}
