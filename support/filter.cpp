// The filter: scan standard input to standard output.
#include <unistd.h>

#include <cstdio>

#include "br2nl.h"
#include "filter.h"

namespace {

// Output that is not a terminal goes out in blocks of this size instead of
// stdio's default, the device's block size (4 KiB for a pipe or a file
// here). Measured with bench/, it cuts the time for plain text through a
// pipe to a third and into a file by half; 256 KiB did no better. A Linux
// pipe holds 64 KiB.
char out_buffer[1 << 16];

// Input that is not a terminal is read into a buffer of this size, from
// which each refill takes its 8192 bytes: one read call per 128 KiB
// instead of one per 4 KiB, as cat does. Measured with bench/, about a
// quarter faster on plain text.
char in_buffer[1 << 17];

}  // namespace

int br2nl::run_filter() {
    // A terminal keeps stdio's line buffering: each line shows as soon as
    // it is scanned, and is read as soon as it is typed.
    if (!isatty(fileno(stdout))) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    if (!isatty(fileno(stdin))) std::setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
    // What arrives through a pipe, a FIFO, a socket or a device is scanned
    // and written out as it comes, never held back for the next block.
    // 16384 is the capacity yylex() would give the buffer itself.
    YY_BUFFER_STATE input = yy_create_buffer(stdin, 16384);
    yy_set_partial_reads(input, 1);
    yy_switch_to_buffer(input);
    while (yylex() != 0) {
    }
    // The scanner reports a write that fails while it runs; one that fails
    // only now, when the stream's buffer goes out, must not be reported as
    // success either.
    if (std::fflush(yyout) != 0 || std::ferror(yyout)) {
        std::fputs("output in scanner failed\n", stderr);
        return 2;
    }
    return 0;
}
