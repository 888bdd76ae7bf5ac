// A host that takes a signal every 20 ms, with a handler installed without
// SA_RESTART, reads its input to the end: from a pipe whose writer pauses
// between chunks, in each way a pipe can be read, and from a terminal typed
// into line by line. The pauses leave the scanner waiting in a read long
// enough for several signals. A host that took an interrupted read for the
// end of its input would stop early: every chunk must go in, and the whole
// input come out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/reference.h"
#include "testing/streams.h"
#include "testing/terminal.h"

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

// The host, reading from `input_fd` as `read_mode` says (signal_host.c),
// its output and messages in files.
class SignalHost {
  public:
    SignalHost(int input_fd, const char* read_mode) {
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
            execl(SIGNAL_HOST, "signal_host", report_.c_str(), read_mode, static_cast<char*>(nullptr));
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

// Writes each chunk after a pause; every one must go in whole.
void send_slowly(int fd, const std::vector<std::string>& chunks) {
    for (const std::string& chunk : chunks) {
        usleep(kPause);
        ASSERT_EQ(write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()))
            << "the host stopped reading";
    }
}

std::string joined(const std::vector<std::string>& chunks) {
    std::string all;
    for (const std::string& chunk : chunks) all += chunk;
    return all;
}

class SignalsOnAPipe : public ::testing::TestWithParam<const char*> {};

TEST_P(SignalsOnAPipe, ASlowPipeIsReadToTheEnd) {
    // Tags split across chunks, and one chunk longer than a read.
    const std::vector<std::string> chunks = {
        "a<b", "r>b<B", "R>c<", std::string(9000, 'x') + "<br>" + std::string(100, 'y') + "<B", "R>\n<br", ">end<",
    };
    int fds[2];  // the host must not inherit the writing end, or it never sees the end
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    SignalHost host(fds[0], GetParam());
    close(fds[0]);
    // A host that failed early shows in a failed write, its status and its
    // messages, not as a SIGPIPE that ends this test.
    std::signal(SIGPIPE, SIG_IGN);
    send_slowly(fds[1], chunks);
    close(fds[1]);
    host.expect_output_for(joined(chunks));
}

INSTANTIATE_TEST_SUITE_P(ReadModes, SignalsOnAPipe, ::testing::Values("default", "partial", "unbuffered"),
                         [](const auto& param_info) { return std::string(param_info.param); });

TEST(Signals, ATerminalIsReadToTheEnd) {
    int master = -1;
    int slave = -1;
    ASSERT_NO_FATAL_FAILURE(open_terminal_without_echo(&master, &slave));
    ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
    SignalHost host(slave, "default");
    close(slave);
    const std::vector<std::string> lines = {"a<br>b\n", "<BR><Br>\n", "x<b\n",
                                            "r>" + std::string(3000, 'z') + "<br>\n"};
    send_slowly(master, lines);
    usleep(kPause);
    EXPECT_EQ(write(master, "\x04", 1), 1);  // the end-of-file key at the start of a line
    host.expect_output_for(joined(lines));
    close(master);
}

}  // namespace
}  // namespace br2nl::testing
