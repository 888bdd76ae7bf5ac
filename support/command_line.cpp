/*
 * Turns the argument vector into one request that run_filter() switches on, and prints the texts
 * for help and version. Parsing stops at the first option getopt_long() returns, so operands are
 * filled in only when no option was met. The printing functions ignore stdout errors, which
 * run_filter() finds by flushing afterwards.
 */
#include "command_line.h"

#include <getopt.h>

#include <cstdio>

#include "br2nl.h"

namespace br2nl {

CommandLine read_command_line(int argc, char** argv) {
    // A program started without even argv[0] has no arguments to read.
    if (argc < 1 || !argv[0]) return {Request::CONVERT, "br2nl", argv, 0};

    CommandLine line{Request::CONVERT, argv[0], nullptr, 0};
    const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    // No short options: every "-x" is unknown. getopt_long() itself
    // reports an unknown option, naming the program as argv[0] does.
    for (int option; (option = getopt_long(argc, argv, "", long_options, nullptr)) != -1;) {
        // The first option decides: "--help --bogus" asks for help, "--bogus --help" is bad usage.
        switch (option) {
            case 'h':
                line.request = Request::HELP;
                return line;
            case 'v':
                line.request = Request::VERSION;
                return line;
            default:
                std::fprintf(stderr, "Try '%s --help' for more information.\n", line.program);
                line.request = Request::BAD_USAGE;
                return line;
        }
    }
    // optind is now the index of the first operand. For {"br2nl", "--", "a", "b"} it is 2, leaving
    // 4 - 2 = 2 operands. They point into argv, which must outlive the scan. A lone "-" counts as
    // an operand.
    line.operands = argv + optind;
    line.operand_count = argc - optind;
    return line;
}

void print_usage(const char* program) {
    std::printf("Usage: %s [OPTION]... [FILE]...\n", program);
    std::fputs(
        "Copy the FILEs to standard output as one input, joined as cat joins them,\n"
        "turning each <br> and each <BR> into a newline.\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "      --help     display this help and exit\n"
        "      --version  output version information and exit\n"
        "\n"
        "Exit status: 0 when all input was copied, 1 when a FILE could not be read,\n"
        "2 on a usage error or when the conversion could not go on.\n"
        "Full documentation: man br2nl\n",
        stdout);
}

// The literals are joined at compile time, so BR2NL_VERSION_STRING must be a string literal.
void print_version() { std::fputs("br2nl " BR2NL_VERSION_STRING "\n", stdout); }

}  // namespace br2nl
