// The filter: scan the FILE operands, or standard input, to standard output.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "br2nl.h"
#include "command_line.h"
#include "filter.h"
#include "joined_files.h"

namespace br2nl {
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
// quarter faster on plain text. Files named on the command line get the
// same buffer, so they are read as fast as standard input.
char in_buffer[1 << 17];

// The scanner reports a write that fails while it runs; one that fails
// only now, when the stream's buffer goes out, must not be reported as
// success either. Returns 2 for such a failure, after saying so, and 0
// otherwise.
int flush_output(std::FILE* out) {
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fputs("output in scanner failed\n", stderr);
        return 2;
    }
    return 0;
}

// No operand and a lone "-" both mean standard input, read as a pipeline
// has always had it: with partial reads, line by line from a terminal,
// and with the scanner's own message when a read fails.
bool reads_standard_input_alone(const CommandLine& line) {
    return line.operand_count == 0 || (line.operand_count == 1 && std::strcmp(line.operands[0], "-") == 0);
}

int convert(const CommandLine& line) {
    std::FILE* input = stdin;
    if (!reads_standard_input_alone(line)) {
        input = open_joined_files(line.program, line.operands, line.operand_count);
        if (!input) return 2;
    }
    // A terminal keeps stdio's line buffering: each line shows as soon as
    // it is scanned, and is read as soon as it is typed.
    if (!isatty(fileno(stdout))) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    if (!isatty(fileno(input))) std::setvbuf(input, in_buffer, _IOFBF, sizeof in_buffer);
    // What arrives through a pipe, a FIFO, a socket or a device is scanned
    // and written out as it comes, never held back for the next block. The
    // joined files have no descriptor, and are read in blocks like a file,
    // standard input among them. 16384 is the capacity yylex() would give
    // the buffer itself.
    YY_BUFFER_STATE buffer = yy_create_buffer(input, 16384);
    yy_set_partial_reads(buffer, 1);
    yy_switch_to_buffer(buffer);
    while (yylex() != 0) {
    }
    if (flush_output(yyout) != 0) return 2;
    return input != stdin && a_joined_file_failed() ? 1 : 0;
}

}  // namespace

int run_filter(int argc, char** argv) {
    const CommandLine line = read_command_line(argc, argv);
    switch (line.request) {
        case Request::HELP:
            print_usage(line.program);
            return flush_output(stdout);
        case Request::VERSION:
            print_version();
            return flush_output(stdout);
        case Request::BAD_USAGE:
            return 2;
        case Request::CONVERT:
            break;
    }
    return convert(line);
}

}  // namespace br2nl
