// Running the built filter as a process, the way users run it.
#ifndef BR2NL_TESTS_PROCESS_H
#define BR2NL_TESTS_PROCESS_H

#include <cstddef>
#include <string>

namespace br2nl::testing {

struct RunResult {
    int status;  // exit status, or 128 + the signal that ended the shell
    std::string out;
    std::string err;
};

// Runs `script` with /bin/sh, standard input from /dev/null unless the
// script redirects it. "$BR2NL" in the script names the filter under test
// and "$INPUT" a file that holds `input`. The script's own standard output
// and error are captured.
RunResult run_shell(const std::string& script, const std::string& input = "");

// What arrives at `fd` until `want` bytes have come or `seconds` have
// passed with nothing arriving. It reads with the system call itself, so
// that a test that wraps read() sees only the scanner's reads.
std::string read_for(int fd, std::size_t want, int seconds);

}  // namespace br2nl::testing

#endif
