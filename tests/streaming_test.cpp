// The filter on input that arrives while it runs. What it has read must
// reach the reader of its output, itself a pipe, before it waits for more,
// whether the input comes through a pipe, a FIFO or a socket; and the
// output must be the reference's however the input is cut into pieces.
// STREAMED_FILTER is the filter under test: the build runs this test on
// each filter it makes whose reads differ.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/process.h"
#include "testing/reference.h"

namespace br2nl::testing {
namespace {

using std::chrono::milliseconds;

// Output that waits for more input never arrives while the writer keeps
// its end open, so any deadline tells the two apart; this one leaves room
// for a loaded machine and a sanitizer build.
constexpr int kArrivalSeconds = 1;

Channel open_fifo() {
    const std::string path = ::testing::TempDir() + "br2nl-fifo-" + std::to_string(getpid());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening one end alone would wait for the other, unless it is the
    // reading end opened without blocking.
    const int r = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int w = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(fcntl(r, F_SETFL, fcntl(r, F_GETFL) & ~O_NONBLOCK), 0);
    unlink(path.c_str());
    return {r, w};
}

Channel open_socket_pair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
}

struct Transport {
    const char* name;
    Channel (*open)();
};

const Transport kTransports[] = {
    {"Pipe", open_pipe},
    {"Fifo", open_fifo},
    {"SocketPair", open_socket_pair},
};

void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

void send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class LiveInput : public ::testing::TestWithParam<Transport> {
  protected:
    // A filter that dies early must fail the test, not end it with SIGPIPE.
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        const Channel channel = GetParam().open();
        filter_ = std::make_unique<ChildProcess>(STREAMED_FILTER, std::vector<const char*>{"br2nl"}, channel.read_end);
        close(channel.read_end);
        input_ = channel.write_end;
    }

    void TearDown() override {
        if (input_ >= 0) close(input_);
    }

    void end_input() {
        close(input_);
        input_ = -1;
    }

    std::unique_ptr<ChildProcess> filter_;
    int input_ = -1;
};

TEST_P(LiveInput, WritesWhatHasArrivedBeforeWaitingForMore) {
    send(input_, "a<br>b");
    EXPECT_EQ(filter_->read_at_most(3, kArrivalSeconds), "a\nb");

    // A tag whose two halves arrive apart.
    send(input_, "<B");
    std::this_thread::sleep_for(milliseconds(100));
    send(input_, "R>");
    EXPECT_EQ(filter_->read_at_most(1, kArrivalSeconds), "\n");

    end_input();
    EXPECT_EQ(filter_->read_to_end(), "");
    EXPECT_EQ(filter_->exit_status(), 0);
}

TEST_P(LiveInput, DecidesATagCutAtEveryPositionWhenItsRestArrives) {
    // The output "x" shows that the filter has read up to the cut and waits
    // for the rest: everything in front of a possible tag is out, and the
    // start of the tag is held back, not lost and not written as text.
    for (const std::string candidate : {"<br>", "<BR>", "<Br>", "<bR>", "<b>"}) {
        for (std::size_t cut = 1; cut < candidate.size(); ++cut) {
            SCOPED_TRACE(candidate + " cut after " + std::to_string(cut));
            send(input_, std::string("x").append(candidate, 0, cut));
            ASSERT_EQ(filter_->read_at_most(1, kArrivalSeconds), "x");
            send(input_, candidate.substr(cut) + "y");
            const std::string expected = reference_br2nl(candidate + "y");
            ASSERT_EQ(filter_->read_at_most(expected.size(), kArrivalSeconds), expected);
        }
    }
    end_input();
    EXPECT_EQ(filter_->read_to_end(), "");
    EXPECT_EQ(filter_->exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, LiveInput, ::testing::ValuesIn(kTransports),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Text dense with tags, partial tags, look-alikes, newlines and NUL bytes.
std::string tag_soup(std::mt19937& rng, std::size_t size) {
    static const std::string pieces[] = {"<br>", "<BR>", "<Br>",  "<b", "<",
                                         "br>",  "R>",   "text ", "\n", std::string(1, '\0')};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string s;
    while (s.size() < size) s += pieces[pick(rng)];
    return s;
}

TEST(ChunkedInput, GivesTheReferenceOutputForRandomChunksAndPauses) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string input = tag_soup(rng, 1 << 20);

    signal(SIGPIPE, SIG_IGN);
    const Channel channel = open_pipe();
    ChildProcess filter(STREAMED_FILTER, {"br2nl"}, channel.read_end);
    close(channel.read_end);

    // Half the chunks are a few bytes long, so that chunk boundaries cut
    // tags at every position; the others up to 20 KiB, more than a refill.
    std::thread writer([&input, fd = channel.write_end, rng]() mutable {
        std::uniform_int_distribution<std::size_t> small(1, 8), large(1, 20 << 10), coin(0, 3), pause_us(0, 2000);
        for (std::size_t pos = 0; pos < input.size();) {
            const std::size_t len = std::min(input.size() - pos, coin(rng) < 2 ? small(rng) : large(rng));
            if (write(fd, input.data() + pos, len) != static_cast<ssize_t>(len)) break;
            pos += len;
            if (coin(rng) == 0) std::this_thread::sleep_for(std::chrono::microseconds(pause_us(rng)));
        }
        close(fd);
    });
    const std::string output = filter.read_to_end();
    writer.join();

    EXPECT_TRUE(output == reference_br2nl(input)) << "the output differs from the reference";
    EXPECT_EQ(filter.exit_status(), 0);
}

}  // namespace
}  // namespace br2nl::testing
