// A terminal on standard input: the filter must answer each line before the
// next one is typed, and stop at the end-of-file key.
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

namespace {

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        int slave = -1;
        ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
        // No echo, so that the master reads only what the filter writes.
        // Set before the filter starts, so no typed key can race it.
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);

        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            close(master_);
            if (login_tty(slave) != 0) _exit(127);
            execl(BR2NL_BINARY, "br2nl", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(slave);
    }

    void TearDown() override {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads until `want` bytes have arrived or 10 s pass without any.
    std::string read_output(std::size_t want) {
        std::string got;
        while (got.size() < want) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[256];
            const ssize_t n = read(master_, buf, sizeof buf);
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

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST_F(Terminal, AnswersEachLineBeforeTheNextAndEndsAtTheEofKey) {
    // The terminal turns each newline the filter writes into "\r\n".
    type("a<br>b\n");
    EXPECT_EQ(read_output(6), "a\r\nb\r\n");
    type("<BR><Br>\n");
    EXPECT_EQ(read_output(8), "\r\n<Br>\r\n");

    type("\x04");  // the end-of-file key at the start of a line
    EXPECT_EQ(wait_for_exit(), 0);
}

}  // namespace
