// The filter's process entry: scan standard input to standard output.
#include <unistd.h>

#include <cstdio>

#include "br2nl.h"

namespace {

// Output that is not a terminal goes out in blocks of this size instead of
// stdio's default, the device's block size (4 KiB for a pipe or a file
// here). Measured with bench/, it cuts the time for plain text through a
// pipe to a third and into a file by half; 256 KiB did no better. A Linux
// pipe holds 64 KiB.
char out_buffer[1 << 16];

}  // namespace

int main() {
    // A terminal keeps stdio's line buffering: each line shows as soon as
    // it is scanned.
    if (!isatty(fileno(stdout))) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    while (yylex() != 0) {
    }
    // The scanner notices a failed write at its next refill; a write that
    // fails only now, when the last buffered output goes out, must not be
    // reported as success either. EINTR is not retried: the filter installs
    // no signal handler, so no write of its own is interrupted, and stdio
    // drops the buffered bytes of a write that is, so a second fflush()
    // would report lost output as written.
    if (std::fflush(yyout) != 0 || std::ferror(yyout)) {
        std::fputs("output in scanner failed\n", stderr);
        return 2;
    }
    return 0;
}
