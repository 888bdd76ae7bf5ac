// A host that takes a signal every 20 ms, with a handler installed without
// SA_RESTART, reads its input to the end: from a pipe whose writer pauses
// between chunks, and from a terminal typed into line by line. The pauses
// leave the scanner waiting in a read long enough for several signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

constexpr useconds_t kPause = 150000;

std::string read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    std::string s = contents_of(f);
    std::fclose(f);
    return s;
}

// The host, reading from `input_fd`, its output and messages in files.
class SignalHost {
  public:
    explicit SignalHost(int input_fd) {
        const std::string dir = ::testing::TempDir();
        const std::string id = std::to_string(getpid());
        out_ = dir + "signal-host-out-" + id;
        err_ = dir + "signal-host-err-" + id;
        report_ = dir + "signal-host-report-" + id;
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(input_fd, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            execl(SIGNAL_HOST, "signal_host", report_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    // Waits for the host and checks that it ended well, having taken
    // signals, and wrote what the reference gives for `input`.
    void expect_output_for(const std::string& input) {
        int status = 0;
        ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(read_file(err_), "");
        EXPECT_EQ(read_file(out_), reference_br2nl(input));
        EXPECT_GT(std::atoi(read_file(report_).c_str()), 0) << "no signal arrived";
        for (const std::string& path : {out_, err_, report_}) std::remove(path.c_str());
    }

  private:
    pid_t pid_ = -1;
    std::string out_, err_, report_;
};

TEST(Signals, ASlowPipeIsReadToTheEnd) {
    // Tags split across chunks, and one chunk longer than a read.
    const std::vector<std::string> chunks = {
        "a<b", "r>b<B", "R>c<", std::string(9000, 'x') + "<br>" + std::string(100, 'y') + "<B", "R>\n<br", ">end<",
    };
    int fds[2];  // the host must not inherit the writing end, or it never sees the end
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    SignalHost host(fds[0]);
    close(fds[0]);
    // A host that failed early shows in its status and messages, not as a
    // SIGPIPE that ends this test.
    std::signal(SIGPIPE, SIG_IGN);
    std::string input;
    for (const std::string& chunk : chunks) {
        usleep(kPause);
        if (write(fds[1], chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
        input += chunk;
    }
    close(fds[1]);
    host.expect_output_for(input);
}

TEST(Signals, ATerminalIsReadToTheEnd) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
    // No echo: nobody reads what the terminal would echo.
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    SignalHost host(slave);
    close(slave);
    const std::vector<std::string> lines = {"a<br>b\n", "<BR><Br>\n", "x<b\n", "r>" + std::string(3000, 'z') + "<br>\n"};
    std::string input;
    for (const std::string& line : lines) {
        usleep(kPause);
        if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        input += line;
    }
    usleep(kPause);
    EXPECT_EQ(write(master, "\x04", 1), 1);  // the end-of-file key at the start of a line
    host.expect_output_for(input);
    close(master);
}

}  // namespace
}  // namespace br2nl::testing
