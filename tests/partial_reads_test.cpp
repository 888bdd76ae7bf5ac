// yy_set_partial_reads(): the streams it applies to, how long it lasts,
// and its refills. Bytes the stream had buffered come first, any capacity
// works, a refill takes what has arrived up to its room whether or not
// the stream has a buffer, output is flushed only before a read that would
// wait, a read that a signal interrupts goes on, and a failed read or a
// failed flush before a wait ends the process.
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

void send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The reading end of a new pipe as a stream; the writing end goes to
// `*write_end`.
std::FILE* pipe_stream(int* write_end) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    *write_end = fds[1];
    return fdopen(fds[0], "r");
}

// A stream of each kind, with nothing to read; the other ends of pipes,
// sockets and terminals stay open until the process ends.
struct StreamKind {
    const char* name;
    std::FILE* (*open)();
    int read_mode;  // what the opt-in leaves in yy_is_interactive
};

const StreamKind kStreamKinds[] = {
    {"Pipe",
     [] {
         int w;
         return pipe_stream(&w);
     },
     READ_AVAILABLE},
    {"Socket",
     [] {
         int fds[2];
         EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
         return fdopen(fds[0], "r");
     },
     READ_AVAILABLE},
    {"CharacterDevice", [] { return std::fopen("/dev/null", "r"); }, READ_AVAILABLE},
    {"RegularFile", [] { return file_with(""); }, READ_BLOCKS},
    {"MemoryStream", [] { return fmemopen(nullptr, 1, "r"); }, READ_BLOCKS},
    {"Terminal",
     [] {
         int master, slave;
         EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
         return fdopen(slave, "r");
     },
     READ_LINES},
};

void PrintTo(const StreamKind& k, std::ostream* os) { *os << k.name; }

class PartialReadsOn : public ::testing::TestWithParam<StreamKind> {};

TEST_P(PartialReadsOn, ApplyOnlyToStreamsThatDeliverAsSent) {
    std::FILE* f = GetParam().open();
    ASSERT_NE(f, nullptr);
    YY_BUFFER_STATE b = yy_create_buffer(f, DEFAULT_BUFFER_SIZE);
    const int before = b->yy_is_interactive;
    yy_set_partial_reads(b, 1);
    EXPECT_EQ(b->yy_is_interactive, GetParam().read_mode);
    yy_set_partial_reads(b, 0);
    EXPECT_EQ(b->yy_is_interactive, before);
    yy_delete_buffer(b);
    std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Streams, PartialReadsOn, ::testing::ValuesIn(kStreamKinds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A terminal is no stream that delivers as sent, whatever its buffer reads:
// its line reads stay, and so do blocks a host chose for it.
TEST(PartialReads, LeaveATerminalAlone) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = fdopen(slave, "r");
    YY_BUFFER_STATE b = yy_create_buffer(terminal, DEFAULT_BUFFER_SIZE);
    ASSERT_EQ(b->yy_is_interactive, READ_LINES);
    yy_set_partial_reads(b, 1);
    EXPECT_EQ(b->yy_is_interactive, READ_LINES);
    b->yy_is_interactive = READ_BLOCKS;
    yy_set_partial_reads(b, 1);
    EXPECT_EQ(b->yy_is_interactive, READ_BLOCKS);
    yy_delete_buffer(b);
    std::fclose(terminal);
    close(master);
}

TEST(PartialReads, LeaveABufferInMemoryAlone) {
    YY_BUFFER_STATE b = yy_scan_string("a<br>b");
    yy_set_partial_reads(b, 1);
    EXPECT_EQ(b->yy_is_interactive, READ_BLOCKS);
    EXPECT_EQ(scan_to_end(), "a\nb");
    yy_delete_buffer(b);
}

TEST(PartialReads, LastWhileTheBufferIsBoundToTheSameStream) {
    int w;
    std::FILE* in = pipe_stream(&w);
    send(w, "a<br>b");
    close(w);
    YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
    yy_set_partial_reads(b, 1);
    yy_switch_to_buffer(b);
    EXPECT_EQ(scan_to_end(), "a\nb");
    // The end of input restarted the buffer on the same stream.
    EXPECT_EQ(b->yy_is_interactive, READ_AVAILABLE);
    yyrestart(in);
    EXPECT_EQ(b->yy_is_interactive, READ_AVAILABLE);

    std::FILE* file = file_with("c<BR>");
    yyrestart(file);
    EXPECT_EQ(b->yy_is_interactive, READ_BLOCKS);
    EXPECT_EQ(scan_to_end(), "c\n");
    // Back on the pipe, the choice has to be made again.
    yy_init_buffer(b, in);
    EXPECT_EQ(b->yy_is_interactive, READ_BLOCKS);

    yy_delete_buffer(b);
    std::fclose(file);
    std::fclose(in);
}

TEST(PartialReads, ScanWhatTheStreamHadBufferedFirst) {
    // 'a' goes back into the stream's buffer; 'z', which was never read
    // there, into glibc's separate push-back area.
    for (const char pushed_back : {'a', 'z'}) {
        SCOPED_TRACE(std::string("pushed back: ") + pushed_back);
        int w;
        std::FILE* in = pipe_stream(&w);
        send(w, "a<br>b");
        ASSERT_EQ(std::getc(in), 'a');  // the stream now holds "<br>b"
        ASSERT_EQ(std::ungetc(pushed_back, in), pushed_back);
        send(w, "c<BR>d");
        close(w);

        YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
        yy_set_partial_reads(b, 1);
        yy_switch_to_buffer(b);
        EXPECT_EQ(scan_to_end(), reference_br2nl(pushed_back + std::string("<br>bc<BR>d")));
        yy_delete_buffer(b);
        std::fclose(in);
    }
}

TEST(PartialReads, FitEveryCapacity) {
    // More than the stream buffers at once, less than a pipe holds, so that
    // it is written whole before the scan; tags cut by every refill size.
    std::string input;
    for (int i = 0; input.size() < 12000; ++i) input += std::string(i % 5, 'x') + (i % 2 ? "<br>" : "<B<BR>");
    for (const int capacity : {1, 2, 3, 4, 5, 16, 4099, DEFAULT_BUFFER_SIZE}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        int w;
        std::FILE* in = pipe_stream(&w);
        send(w, input);
        close(w);
        YY_BUFFER_STATE b = yy_create_buffer(in, capacity);
        yy_set_partial_reads(b, 1);
        yy_switch_to_buffer(b);
        EXPECT_TRUE(scan_to_end() == reference_br2nl(input));
        yy_delete_buffer(b);
        std::fclose(in);
    }
}

// How the stream that a refill reads is buffered: through a stdio buffer
// larger than any refill, or none, when the refill reads the descriptor.
struct StreamBuffering {
    const char* name;
    int mode;  // for setvbuf()
};

const StreamBuffering kBufferings[] = {{"stdio's buffer", _IOFBF}, {"unbuffered", _IONBF}};

// The reading end of a closed pipe that holds `bytes`, buffered as `how`
// says, and a buffer of `capacity` on it with partial reads, made current.
std::FILE* closed_pipe_with(const std::string& bytes, const StreamBuffering& how, int capacity) {
    int w;
    std::FILE* in = pipe_stream(&w);
    send(w, bytes);
    close(w);
    std::setvbuf(in, nullptr, how.mode, 1 << 16);
    YY_BUFFER_STATE b = yy_create_buffer(in, capacity);
    yy_set_partial_reads(b, 1);
    yy_switch_to_buffer(b);
    return in;
}

TEST(PartialReads, FillTheRoomButTheByteEveryRefillKeepsFree) {
    for (const StreamBuffering& how : kBufferings) {
        SCOPED_TRACE(how.name);
        std::FILE* in = closed_pipe_with("0<br>3456789", how, 8);
        int first_refill = -1;
        EXPECT_EQ(scan_to_end([&] {
                      if (first_refill < 0) first_refill = yy_n_chars;
                  }),
                  "0\n3456789");
        EXPECT_EQ(first_refill, 7) << "a store of capacity 8 holds 7 bytes, and all of them had arrived";
        EXPECT_TRUE(std::feof(in) && !std::ferror(in)) << "the stream's indicators show the end of its input";
        yy_delete_buffer(yy_current_buffer);
        std::fclose(in);
    }
}

// A sink that counts its write calls, behind a stdio buffer larger than all
// the output.
ssize_t counted_write(void* cookie, const char*, size_t size) {
    ++*static_cast<int*>(cookie);
    return static_cast<ssize_t>(size);
}

TEST(PartialReads, FlushNothingWhileInputHasArrived) {
    std::string input;
    while (input.size() < 60000) input += "text<br>";
    for (const StreamBuffering& how : kBufferings) {
        SCOPED_TRACE(how.name);
        std::FILE* in = closed_pipe_with(input, how, DEFAULT_BUFFER_SIZE);
        int writes = 0;
        cookie_io_functions_t io{};
        io.write = counted_write;
        yyout = fopencookie(&writes, "w", io);
        std::vector<char> yyout_buffer(1 << 20);
        std::setvbuf(yyout, yyout_buffer.data(), _IOFBF, yyout_buffer.size());
        while (yylex() != 0) {
        }
        EXPECT_EQ(writes, 0) << "no read could wait, so nothing had to leave yyout's buffer";
        std::fclose(yyout);
        yyout = nullptr;
        EXPECT_EQ(writes, 1);
        yy_delete_buffer(yy_current_buffer);
        std::fclose(in);
    }
}

TEST(PartialReads, GoOnAfterASignalInterruptsTheRead) {
    // Without SA_RESTART, a signal ends a waiting read(2) with EINTR.
    struct sigaction interrupt {
    }, old{};
    interrupt.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &old), 0);

    int w;
    std::FILE* in = pipe_stream(&w);
    YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
    yy_set_partial_reads(b, 1);
    yy_switch_to_buffer(b);
    const pthread_t scanner = pthread_self();
    std::thread writer([scanner, w] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(scanner, SIGUSR1);
        }
        send(w, "a<br>b");
        close(w);
    });
    EXPECT_EQ(scan_to_end(), "a\nb");
    writer.join();

    yy_delete_buffer(b);
    std::fclose(in);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(PartialReadsDeathTest, AFailedReadEndsTheProcess) {
    EXPECT_EXIT(
        {
            // A directory opens as a stream, and every read of it fails.
            YY_BUFFER_STATE b = yy_create_buffer(std::fopen(".", "r"), DEFAULT_BUFFER_SIZE);
            b->yy_is_interactive = READ_AVAILABLE;
            yy_switch_to_buffer(b);
            yyout = std::tmpfile();
            while (yylex() != 0) {
            }
        },
        ::testing::ExitedWithCode(2), only_line("input in scanner failed"));
}

TEST(PartialReadsDeathTest, AFlushThatFailsBeforeAWaitEndsTheProcess) {
    EXPECT_EXIT(
        {
            // A scan that did not flush would wait for the writer forever.
            alarm(10);
            int w;
            std::FILE* in = pipe_stream(&w);
            send(w, "a<br>b");
            YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
            yy_set_partial_reads(b, 1);
            yy_switch_to_buffer(b);
            yyout = std::fopen("/dev/full", "w");
            while (yylex() != 0) {
            }
        },
        ::testing::ExitedWithCode(2), only_line("output in scanner failed"));
}

}  // namespace
}  // namespace br2nl::testing
