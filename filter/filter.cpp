// The filter: convert the FILE operands, or standard input, to standard
// output, or each FILE in place.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "br2nl.h"
#include "filter/command_line.h"
#include "filter/descriptor_conversion.h"
#include "filter/filter.h"
#include "filter/in_place.h"
#include "filter/joined_files.h"
#include "filter/messages.h"
#include "filter/same_file.h"

namespace br2nl {
namespace {

// Input that is not a terminal is read into a buffer of this size, from
// which each refill takes its 8192 bytes: one read call per 128 KiB
// instead of one per 4 KiB, as cat does. Measured with bench/, about a
// quarter faster on plain text. FILE operands are read in reads of the
// same size (descriptor_conversion.h).
char in_buffer[1 << 17];

// Says that standard output failed, in the scanner's words for it, and
// returns the status for it.
int report_output_failure() {
    std::fputs("output in scanner failed\n", stderr);
    return 2;
}

// The scanner reports a write that fails while it runs; one that fails
// only now, when the stream's buffer goes out, must not be reported as
// success either. Returns 2 for such a failure, after saying so, and 0
// otherwise.
int flush_output(std::FILE* out) { return std::fflush(out) != 0 || std::ferror(out) ? report_output_failure() : 0; }

// No operand and a lone "-" both mean standard input, read as a pipeline
// has always had it: with partial reads, line by line from a terminal,
// and with the scanner's own message when a read fails.
bool reads_standard_input_alone(const CommandLine& line) {
    return line.operand_count == 0 || (line.operand_count == 1 && std::strcmp(line.operands[0], "-") == 0);
}

// In HTML mode standard input is converted read by read, as a FILE
// operand is: what each read gives goes out before the next read, all
// but an undecided tag at its end. A failed read stops the filter, as
// the scanner's does.
int convert_standard_input_as_html() {
    ModeStream stream(ConversionMode::HTML);
    const Transfer t = convert_descriptor(STDIN_FILENO, STDOUT_FILENO, stream.conversion(), ::write);
    if (t.failed == Transfer::Failed::READ) {
        std::fputs("input in scanner failed\n", stderr);
        return 2;
    }
    if (t.failed == Transfer::Failed::WRITE || write_held_bytes(stream.conversion(), STDOUT_FILENO, ::write) != 0)
        return report_output_failure();
    return 0;
}

// Standard input alone goes through the scanner, as the filter has always
// read it; in HTML mode through the HTML stream calls.
int convert_standard_input(const CommandLine& line) {
    std::FILE* const input = stdin;
    if (reads_its_own_output(fileno(input))) {
        report_file(line.program, "-", INPUT_IS_OUTPUT);
        return 1;
    }
    if (line.mode == ConversionMode::HTML) return convert_standard_input_as_html();
    // The scanner gathers its output and hands it over in blocks of up to
    // 128 KiB, as large as the reads below: unbuffered, standard output
    // writes each block straight from there, where a buffer of its own
    // would copy it once more. A terminal keeps stdio's line buffering:
    // each line shows as soon as it is scanned, and is read as soon as it
    // is typed.
    if (!isatty(fileno(stdout))) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!isatty(fileno(input))) std::setvbuf(input, in_buffer, _IOFBF, sizeof in_buffer);
    // What arrives through a pipe, a FIFO, a socket or a device is scanned
    // and written out as it comes, never held back for the next block.
    // 16384 is the capacity yylex() would give the buffer itself.
    YY_BUFFER_STATE buffer = yy_create_buffer(input, 16384);
    yy_set_partial_reads(buffer, 1);
    yy_switch_to_buffer(buffer);
    while (yylex() != 0) {
    }
    return flush_output(yyout);
}

// FILE operands are converted read by read with the conversion calls,
// which let a tag cut between two files join (joined_files.h).
int convert_files(const CommandLine& line) {
    const JoinedResult result = convert_joined_files(line.program, line.operands, line.operand_count, line.mode);
    if (result.output_failed) return report_output_failure();
    return result.a_file_failed ? 1 : 0;
}

int convert_each_in_place(const CommandLine& line) {
    // A write past the file size limit must fail, and leave the file whole,
    // instead of ending the process with the new file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = 0;
    for (int i = 0; i < line.operand_count; ++i) {
        if (!convert_in_place(line.program, line.operands[i], line.backup_suffix, line.mode)) status = 1;
    }
    return status;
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
    if (line.in_place) return convert_each_in_place(line);
    return reads_standard_input_alone(line) ? convert_standard_input(line) : convert_files(line);
}

}  // namespace br2nl
