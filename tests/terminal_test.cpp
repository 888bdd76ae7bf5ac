// A terminal on standard input: the filter must answer each line before the
// next one is typed, and stop at the end-of-file key, whether its output
// goes to the terminal or into a pipe.
#include <poll.h>
#include <utmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "testing/terminal.h"

namespace {

// Where the filter's standard output goes.
enum class Output { kTerminal, kPipe };

const char* name_of(Output o) { return o == Output::kTerminal ? "ToTheTerminal" : "ToAPipe"; }
void PrintTo(Output o, std::ostream* os) { *os << name_of(o); }

class Terminal : public ::testing::TestWithParam<Output> {
  protected:
    void SetUp() override {
        int out[2] = {-1, -1};
        if (GetParam() == Output::kPipe) {
            ASSERT_EQ(pipe(out), 0);
        }
        int slave = -1;
        ASSERT_NO_FATAL_FAILURE(br2nl::testing::open_terminal_without_echo(&master_, &slave));
        type(typed_ahead());

        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            close(master_);
            if (login_tty(slave) != 0) _exit(127);
            if (out[1] >= 0 && (dup2(out[1], 1) < 0 || close(out[0]) != 0 || close(out[1]) != 0)) _exit(127);
            execl(BR2NL_BINARY, "br2nl", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(slave);
        if (out[1] >= 0) close(out[1]);
        output_ = out[0] >= 0 ? out[0] : master_;
    }

    // What is typed before the filter starts.
    virtual std::string typed_ahead() const { return ""; }

    void TearDown() override {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        if (output_ != master_) close(output_);
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads until `want` bytes have arrived or 10 s pass without any.
    std::string read_output(std::size_t want) {
        std::string got;
        while (got.size() < want) {
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[256];
            const ssize_t n = read(output_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    int wait_for_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What a newline that the filter writes arrives as: the terminal turns
    // it into "\r\n", a pipe leaves it alone.
    std::string newline() const { return GetParam() == Output::kTerminal ? "\r\n" : "\n"; }

    int master_ = -1;
    int output_ = -1;  // where the filter's output is read: master_ or a pipe
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST_P(Terminal, AnswersEachLineBeforeTheNextAndEndsAtTheEofKey) {
    const std::string nl = newline();
    type("a<br>b\n");
    EXPECT_EQ(read_output(2 + 2 * nl.size()), "a" + nl + "b" + nl);
    type("<BR><Br>\n");
    EXPECT_EQ(read_output(4 + 2 * nl.size()), nl + "<Br>" + nl);

    type("\x04");  // the end-of-file key at the start of a line
    EXPECT_EQ(wait_for_exit(), 0);
}

// The end-of-file key after "one<b" hands the filter those bytes without
// a newline, before it starts: its first read takes them and would then
// wait, so the output goes out first, and the read goes on behind them,
// where the rest of the tag arrives.
class TerminalTypedAhead : public Terminal {
  protected:
    std::string typed_ahead() const override { return "one<b\x04"; }
};

TEST_P(TerminalTypedAhead, ALineContinuedAfterAWaitJoinsWhatCameBefore) {
    usleep(500'000);
    type("r>two\n\x04");
    EXPECT_EQ(read_output(6 + 2 * newline().size()), "one" + newline() + "two" + newline());
    EXPECT_EQ(wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Output, TerminalTypedAhead, ::testing::Values(Output::kTerminal, Output::kPipe),
                         [](const auto& param_info) { return std::string(name_of(param_info.param)); });

INSTANTIATE_TEST_SUITE_P(Output, Terminal, ::testing::Values(Output::kTerminal, Output::kPipe),
                         [](const auto& param_info) { return std::string(name_of(param_info.param)); });

}  // namespace
