// The filter's command line: its options and its FILE operands.
#ifndef BR2NL_FILTER_COMMAND_LINE_H
#define BR2NL_FILTER_COMMAND_LINE_H

#include "filter/conversion_mode.h"

namespace br2nl {

// What a command line asks the filter to do.
enum class Request {
    CONVERT,    // convert the operands, or standard input when there are none
    HELP,       // --help
    VERSION,    // --version
    BAD_USAGE,  // an unknown option, already reported on standard error
};

struct CommandLine {
    Request request;
    const char* program;  // the name in messages: argv[0], as coreutils uses it
    char** operands;      // the FILE operands in order; "-" is standard input
    int operand_count;
    bool in_place;              // -i: convert each FILE in place
    const char* backup_suffix;  // -iSUFFIX: keep the old file as FILE + SUFFIX; else null
    ConversionMode mode;        // --html: every line-break tag that HTML reads
};

// Reads the options in argv as GNU tools do: they may follow operands, and
// "--" ends them. The first --help, --version or unknown option decides
// the request; an unknown one is reported on standard error, and so is -i
// without a FILE to convert or with "-". Reorders argv so that the operands
// come last.
CommandLine read_command_line(int argc, char** argv);

// Writes the --help text to standard output.
void print_usage(const char* program);

// Writes the --version text to standard output.
void print_version();

}  // namespace br2nl

#endif
