// The output is handed over before a read of a pipe that may wait, and
// never while the scanner holds yyin's lock. A host thread may hold
// yyout's lock (one fwrite() or a flockfile() around several) and read
// yyin meanwhile; had the scanner taken yyin's lock first and then waited
// for yyout's, both would wait for ever. Each test bounds its waits, so a
// fault fails it instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "br2nl.h"
#include "testing/process.h"
#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

// Ends the process if a test waits for longer than any of its bounded
// waits could: a scanner blocked for good is a failure, not a hang.
class Deadline {
  public:
    Deadline() { alarm(60); }
    ~Deadline() { alarm(0); }
};

std::string tagged_text(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += std::string(i % 13, 'x') + (i % 3 ? "<br>" : "<BR> <b");
    text.resize(size);
    return text;
}

void send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// In the default block mode, a refill asks for 8192 bytes. A writer that
// has sent more than one block and pauses, its pipe still open, gets the
// first block's output while it pauses: the refill that would wait for the
// second block hands the output over first.
TEST(HandOver, ABlockReadOfAPipeThatMayWaitComesAfterTheOutput) {
    Deadline deadline;
    int in_pipe[2], out_pipe[2];
    ASSERT_EQ(pipe(in_pipe), 0);
    ASSERT_EQ(pipe(out_pipe), 0);
    const std::string input = tagged_text(9000);
    // The first block, less a tag's first bytes at its end, which the scan
    // holds until the next block decides them.
    const std::string first_block_output = reference_br2nl(without_tag_beginning(input.substr(0, 8192)));
    send(in_pipe[1], input);

    std::FILE* in = fdopen(in_pipe[0], "r");
    std::FILE* out = fdopen(out_pipe[1], "w");
    yyin = in;
    yyout = out;
    std::thread scanner([] {
        while (yylex() != 0) {
        }
    });
    const std::string while_paused = read_for(out_pipe[0], first_block_output.size(), 5);
    close(in_pipe[1]);
    scanner.join();
    std::fclose(out);
    const std::string rest = read_for(out_pipe[0], SIZE_MAX, 5);
    close(out_pipe[0]);
    std::fclose(in);

    EXPECT_TRUE(while_paused == first_block_output)
        << "while the writer paused, " << while_paused.size() << " of the first block's " << first_block_output.size()
        << " output bytes arrived";
    EXPECT_TRUE(while_paused + rest == reference_br2nl(input));
}

// A sink for yyout whose every write, made under yyout's lock, asks
// another thread to take yyin's lock, as a host thread that reads yyin
// would. Once it has asked, it closes the input's writer, so that the scan
// goes on to the end.
struct LockProbe {
    std::FILE* input;
    int writer;
    int writes = 0;
    int writes_with_input_locked = 0;
};

// Whether another thread gets `stream`'s lock within two seconds.
bool another_thread_gets_the_lock(std::FILE* stream) {
    bool got = false;
    std::thread host([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!(got = ftrylockfile(stream) == 0) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (got) funlockfile(stream);
    });
    host.join();
    return got;
}

ssize_t probing_write(void* cookie, const char*, size_t size) {
    auto* probe = static_cast<LockProbe*>(cookie);
    ++probe->writes;
    if (!another_thread_gets_the_lock(probe->input)) ++probe->writes_with_input_locked;
    if (probe->writer >= 0) close(std::exchange(probe->writer, -1));
    return static_cast<ssize_t>(size);
}

TEST(HandOver, LeavesTheInputUnlocked) {
    for (const int partial_reads : {0, 1}) {
        SCOPED_TRACE(partial_reads ? "partial reads" : "blocks");
        Deadline deadline;
        int in_pipe[2];
        ASSERT_EQ(pipe(in_pipe), 0);
        const std::string input = tagged_text(9000);
        send(in_pipe[1], input);
        std::FILE* in = fdopen(in_pipe[0], "r");
        LockProbe probe{in, in_pipe[1]};
        cookie_io_functions_t io{};
        io.write = probing_write;
        std::FILE* out = fopencookie(&probe, "w", io);
        std::setvbuf(out, nullptr, _IONBF, 0);

        YY_BUFFER_STATE b = yy_create_buffer(in, 16384);
        yy_set_partial_reads(b, partial_reads);
        yy_switch_to_buffer(b);
        yyout = out;
        while (yylex() != 0) {
        }
        yy_delete_buffer(b);
        std::fclose(out);
        std::fclose(in);
        yyout = nullptr;

        EXPECT_EQ(probe.writer, -1) << "the output went out before the scanner waited for the writer";
        EXPECT_EQ(probe.writes_with_input_locked, 0) << "of " << probe.writes << " writes";
    }
}

}  // namespace
}  // namespace br2nl::testing
