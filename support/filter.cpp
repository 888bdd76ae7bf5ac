// The filter: scan standard input to standard output.
#include <unistd.h>

#include <cstdio>

#include "br2nl.h"
#include "filter.h"

namespace {

// Input that is not a terminal is read into a buffer of this size, from
// which each refill takes its 8192 bytes: one read call per 128 KiB
// instead of one per 4 KiB, as cat does. Measured with bench/, about a
// quarter faster on plain text.
char in_buffer[1 << 17];

}  // namespace

int br2nl::run_filter() {
    // The scanner gathers its output and hands it over in blocks of up to
    // 64 KiB, as large as a Linux pipe: unbuffered, standard output writes
    // each block straight from there, where a buffer of its own would copy
    // it once more. A terminal keeps stdio's line buffering.
    if (!isatty(fileno(stdout))) std::setvbuf(stdout, nullptr, _IONBF, 0);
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
