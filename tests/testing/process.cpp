/*
 * Runs a shell script in a child process and reads descriptors with a timeout. The script's input
 * and output go through temporary files, not pipes, so run_shell() can wait for the shell to end
 * before it reads any output, and a large output cannot block the script.
 */
#include "testing/process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "testing/streams.h"

namespace br2nl::testing {
namespace {

std::string temp_path(const char* stem) {
    std::string path = ::testing::TempDir() + stem + "XXXXXX";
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
        setenv("BR2NL", BR2NL_BINARY, 1);
        setenv("INPUT", input_path.c_str(), 1);
        if (!freopen("/dev/null", "rb", stdin) || !freopen(out_path.c_str(), "wb", stdout) ||
            !freopen(err_path.c_str(), "wb", stderr))
            _exit(127);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl() fails. _exit() keeps the child from flushing stdio buffers
        // copied from the parent by fork().
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    std::remove(input_path.c_str());

    RunResult r;
    // A shell killed by signal 9 gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

std::string read_for(int fd, std::size_t want, int seconds) {
    std::string got;
    char chunk[4096];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew for each chunk, so the whole call may outlast `seconds`. The
        // last chunk is kept whole, so the result can be longer than `want`.
        if (poll(&p, 1, seconds * 1000) != 1) break;
        const auto n = static_cast<ssize_t>(syscall(SYS_read, fd, chunk, sizeof chunk));
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace br2nl::testing
