// Running the built filter as a process, the way users run it.
#ifndef BR2NL_TESTS_PROCESS_H
#define BR2NL_TESTS_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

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

// The two ends of a channel into a child process, both closed on exec.
struct Channel {
    int read_end;
    int write_end;
};

// A pipe, the channel most tests feed a child through.
Channel open_pipe();

// A program run beside the test: its standard input a copy of `input`
// (the caller's descriptor stays the caller's to close), its standard
// output a pipe read here, and SIGPIPE as users run it, whatever the test
// does with it. The constructor returns once the program has replaced
// the child, so that its start-up counts against no deadline of read().
// One still running at the end is killed.
class ChildProcess {
  public:
    // `program` is the file run; `argv` starts with the name it is given.
    ChildProcess(const char* program, std::vector<const char*> argv, int input);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // read_for() on its standard output: what came in the read that
    // brought the `want`th byte comes too, past it.
    std::string read(std::size_t want, int seconds);
    // The same, but no byte past the first `want`, which stay for the next
    // call: for a test that tells apart what came before a point.
    std::string read_at_most(std::size_t want, int seconds);
    // Its output up to the end, or up to 30 seconds without a byte, which
    // only a program that never ends its output takes.
    std::string read_to_end();
    // Waits for it to end: its exit status, or 128 + the signal that
    // ended it.
    int exit_status();

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

}  // namespace br2nl::testing

#endif
