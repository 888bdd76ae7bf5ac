#include "filter/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "br2nl.h"

namespace br2nl {
namespace {

// Points to --help after a usage error that has been reported.
CommandLine usage_error(CommandLine line) {
    std::fprintf(stderr, "Try '%s --help' for more information.\n", line.program);
    line.request = Request::BAD_USAGE;
    return line;
}

// -i needs files: standard input has no file to put the result in.
bool names_files_alone(const CommandLine& line) {
    for (int i = 0; i < line.operand_count; ++i) {
        if (std::strcmp(line.operands[i], "-") == 0) return false;
    }
    return line.operand_count > 0;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    // A program started without even argv[0] has no arguments to read.
    if (argc < 1 || !argv[0]) return {Request::CONVERT, "br2nl", argv, 0, false, nullptr, ConversionMode::DEFAULT};

    CommandLine line{Request::CONVERT, argv[0], nullptr, 0, false, nullptr, ConversionMode::DEFAULT};
    const option long_options[] = {
        {"in-place", optional_argument, nullptr, 'i'},
        {"html", no_argument, nullptr, 'H'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    // The suffix is optional and so must be attached, as with sed:
    // "-i.bak" and "--in-place=.bak", while "-i .bak" names a FILE .bak.
    // getopt_long() itself reports an unknown option, naming the program
    // as argv[0] does.
    for (int option; (option = getopt_long(argc, argv, "i::", long_options, nullptr)) != -1;) {
        switch (option) {
        case 'i':
            line.in_place = true;
            // "--in-place=" names no backup, as with sed: a backup under
            // the file's own name would be the file.
            line.backup_suffix = optarg && *optarg ? optarg : nullptr;
            break;
        case 'H':
            line.mode = ConversionMode::HTML;
            break;
        case 'h':
            line.request = Request::HELP;
            return line;
        case 'v':
            line.request = Request::VERSION;
            return line;
        default:
            return usage_error(line);
        }
    }
    line.operands = argv + optind;
    line.operand_count = argc - optind;
    if (line.in_place && !names_files_alone(line)) {
        std::fprintf(stderr, "%s: -i converts files in place: name each FILE, and not -\n", line.program);
        return usage_error(line);
    }
    return line;
}

void print_usage(const char* program) {
    std::printf("Usage: %s [OPTION]... [FILE]...\n", program);
    std::fputs(
        "Copy the FILEs to standard output as one input, joined as cat joins them,\n"
        "turning each <br> and each <BR> into a newline.\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "      --html     turn every line-break tag an HTML parser reads into a\n"
        "                 newline: <br/>, <BR />, </br>, <br class=\"x\">, up to\n"
        "                 256 bytes, and leave everything else as it is\n"
        "  -i[SUFFIX], --in-place[=SUFFIX]\n"
        "                 convert each FILE on its own, in place; with SUFFIX,\n"
        "                 keep the old FILE as FILE + SUFFIX\n"
        "      --help     display this help and exit\n"
        "      --version  output version information and exit\n"
        "\n"
        "Exit status: 0 when all input was copied, 1 when a FILE could not be read\n"
        "or converted, or was the output; 2 on a usage error or when the\n"
        "conversion could not go on.\n"
        "Full documentation: man br2nl\n",
        stdout);
}

void print_version() { std::fputs("br2nl " BR2NL_VERSION_STRING "\n", stdout); }

}  // namespace br2nl
