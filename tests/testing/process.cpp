/*
 * Runs programs under test as real child processes and collects their output. One path runs a
 * shell script to its end, passing input and both outputs through temporary files, so no pipe can
 * fill up while the parent waits. The other keeps a child running beside the test, with its
 * standard output on a pipe that is read piece by piece under a timeout. Both turn the wait status
 * into a single number the same way.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "testing/streams.h"

namespace br2nl::testing {
namespace {

std::string temp_path(const char* stem) {
    std::string path = ::testing::TempDir() + stem + "XXXXXX";
    // mkstemp() fills in the X's in place and creates the file, which reserves the name; callers
    // reopen it by path.
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    close(fd);
    return path;
}

std::string slurp(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string s = contents_of(f);
    std::fclose(f);
    std::remove(path.c_str());
    return s;
}

// What a test reports as the status of a process that ended as `wstatus`
// says.
int exit_status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// read_for(), and with `only_want` no byte past the first `want`.
std::string read_arriving(int fd, std::size_t want, int seconds, bool only_want) {
    std::string got;
    char chunk[4096];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts afresh each round, so it bounds a silence, not the whole call. A
        // hang-up also wakes poll(), and the read then returns 0 and ends the loop.
        if (poll(&p, 1, seconds * 1000) != 1) break;
        // With `want` 5000 and 4096 bytes already here, `only_want` asks for 904; otherwise the
        // full 4096 is asked for and the result may run past `want`.
        const std::size_t ask = only_want ? std::min(sizeof chunk, want - got.size()) : sizeof chunk;
        const auto n = static_cast<ssize_t>(syscall(SYS_read, fd, chunk, ask));
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

RunResult run_shell(const std::string& script, const std::string& input) {
    const std::string input_path = temp_path("br2nl-in-");
    std::FILE* f = std::fopen(input_path.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    const std::string out_path = temp_path("br2nl-out-");
    const std::string err_path = temp_path("br2nl-err-");

    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the test's own environment stays unchanged.
        setenv("BR2NL", BR2NL_BINARY, 1);
        setenv("INPUT", input_path.c_str(), 1);
        if (!freopen("/dev/null", "rb", stdin) || !freopen(out_path.c_str(), "wb", stdout) ||
            !freopen(err_path.c_str(), "wb", stderr))
            _exit(127);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    std::remove(input_path.c_str());

    RunResult r;
    r.status = exit_status_of(wstatus);
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

std::string read_for(int fd, std::size_t want, int seconds) { return read_arriving(fd, want, seconds, false); }

Channel open_pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    return {fds[0], fds[1]};
}

ChildProcess::ChildProcess(const char* program, std::vector<const char*> argv, int input) {
    argv.push_back(nullptr);
    int out[2];
    int started[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(started, O_CLOEXEC), 0);
    pid_ = fork();
    EXPECT_GE(pid_, 0);
    if (pid_ == 0) {
        // Up to the exec, only calls that are safe in the child of a
        // process with threads: the argument list was built before.
        signal(SIGPIPE, SIG_DFL);
        if (dup2(input, 0) < 0 || dup2(out[1], 1) < 0) _exit(127);
        execv(program, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // While the parent held this write end, reading the output would never reach its end.
    close(out[1]);
    close(started[1]);
    // The child's copy of the write end closes with the exec, or with its
    // exit when the exec fails.
    char c;
    // Nothing is written to this pipe, so the read blocks until the last write end closes, then
    // returns 0.
    EXPECT_EQ(syscall(SYS_read, started[0], &c, 1), 0);
    close(started[0]);
    output_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(output_);
}

std::string ChildProcess::read(std::size_t want, int seconds) { return read_for(output_, want, seconds); }

std::string ChildProcess::read_at_most(std::size_t want, int seconds) {
    return read_arriving(output_, want, seconds, true);
}

std::string ChildProcess::read_to_end() { return read_for(output_, std::string::npos, 30); }

int ChildProcess::exit_status() {
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    // Keeps the destructor from signalling a process id that the system may have given to another
    // process.
    reaped_ = true;
    return exit_status_of(wstatus);
}

}  // namespace br2nl::testing
