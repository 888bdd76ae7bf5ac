// A FIFO whose writer has closed it ends the input, even when another
// writer opens it right after. A refill that reads around stdio and finds
// the end reads no more if that read could wait: a FIFO polls as readable
// once its writer has gone, so no output was handed over before it, and a
// new writer that sends nothing would hold the output back for good.
//
// This program defines read() itself, so that the scanner's reads of the
// descriptor come here (stdio's own reads do not: the C library calls its
// internal one): right after the read that finds the end, a new writer
// opens the FIFO, as one might at any moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "br2nl.h"
#include "testing/process.h"

namespace {

std::string fifo_path;
std::atomic<int> fifo_reader{-1};
std::atomic<int> new_writer{-1};

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    const auto got = static_cast<ssize_t>(syscall(SYS_read, fd, buf, count));
    if (got == 0 && fd == fifo_reader && new_writer < 0) new_writer = open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK);
    return got;
}

namespace br2nl::testing {
namespace {

TEST(FifoReopened, TheEndOfItsFirstWriterEndsTheInput) {
    fifo_path = ::testing::TempDir() + "/reopened_fifo";
    unlink(fifo_path.c_str());
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);
    const int reader = open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = open(fifo_path.c_str(), O_WRONLY);
    ASSERT_EQ(write(writer, "a<br>b", 6), 6);
    close(writer);
    ASSERT_EQ(fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
    int out_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);

    std::FILE* in = fdopen(reader, "r");
    std::FILE* out = fdopen(out_pipe[1], "w");
    std::setvbuf(out, nullptr, _IONBF, 0);
    YY_BUFFER_STATE b = yy_create_buffer(in, 16384);
    yy_set_partial_reads(b, 1);
    yy_switch_to_buffer(b);
    yyout = out;
    fifo_reader = reader;
    std::thread scanner([] {
        while (yylex() != 0) {
        }
    });
    const std::string output = read_for(out_pipe[0], 3, 5);
    // A scanner still waiting for the new writer gets the end of input now.
    const int opened = new_writer.exchange(-2);
    if (opened >= 0) close(opened);
    scanner.join();

    EXPECT_GE(opened, 0) << "the scanner's read of the FIFO came through this program's read()";
    EXPECT_EQ(output, "a\nb") << "the output arrived while the new writer had the FIFO open";
    yy_delete_buffer(b);
    std::fclose(in);
    std::fclose(out);
    close(out_pipe[0]);
    unlink(fifo_path.c_str());
}

}  // namespace
}  // namespace br2nl::testing
