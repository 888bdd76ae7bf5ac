// When the output goes out. The scanner gathers its output and hands it to
// yyout in blocks, but every byte is on yyout before each read that may
// wait for input, before yywrap() and before a fatal exit, so host code
// that runs at any of these points finds all output so far, and a terminal
// sees a line's output before the next line is read. A write that fails
// ends the output where it failed, with nothing lost before and nothing
// written twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "br2nl.h"
#include "buffer/char_input.h"
#include "runtime/output.h"
#include "scanner/driver.h"
#include "scanner/tables.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

// The write calls yyout receives while `input` is scanned from a stream.
std::vector<std::string> writes_for(const std::string& input) {
    std::vector<std::string> writes;
    std::string out;
    std::FILE* in = file_with(input);
    yyrestart(in);
    scan_into(&out, [&](const std::string& bytes) { writes.push_back(bytes); });
    std::fclose(in);
    return writes;
}

TEST(Output, WhatOneReadGivesGoesInOneWrite) {
    EXPECT_EQ(writes_for("one two<p>three<br>four\n<BR><br>x<Br>y"),
              (std::vector<std::string>{"one two<p>three\nfour\n\n\nx<Br>y"}));
    // NUL bytes of the data go through the automaton, into the same write.
    EXPECT_EQ(writes_for("a\0b<b\0r><br>\0c"s), (std::vector<std::string>{"a\0b<b\0r>\n\0c"s}));
}

TEST(Output, ALargeBufferGoesOutInFullBlocks) {
    std::string input;
    while (input.size() < 5 * OUTPUT_BUFFER_SIZE) input += "text<br>more<BR><b\0x"s;
    std::vector<std::string> writes;
    std::string out;
    YY_BUFFER_STATE b = yy_scan_bytes(input.data(), static_cast<int>(input.size()));
    scan_into(&out, [&](const std::string& bytes) { writes.push_back(bytes); });
    yy_delete_buffer(b);
    EXPECT_EQ(out, reference_br2nl(input));
    ASSERT_GT(writes.size(), 2u);
    // Whole blocks, not a few bytes short of them: a file written from its
    // start gets every block at a multiple of the block size.
    for (std::size_t i = 0; i + 1 < writes.size(); ++i)
        EXPECT_EQ(writes[i].size(), OUTPUT_BUFFER_SIZE) << "write " << i << " of a full buffer";
}

TEST(OutputDeathTest, WhatWasScannedReachesYyoutBeforeAFatalExit) {
    const std::string path = ::testing::TempDir() + "/fatal_output";
    EXPECT_EXIT(
        {
            yyout = std::fopen(path.c_str(), "w");
            yy_scan_string("abc<br>d");
            // Scan token by token through the tag, then overflow a push-back.
            yy_prepare_scan();
            int act;
            do yy_run_action(act = yy_next_action());
            while (act != ACTION_TAG);
            for (int i = 0; i < 16; ++i) yyunput('x', yytext);
        },
        ::testing::ExitedWithCode(2), "^scanner push-back overflow\n$");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents_of(f), "abc\n");
    std::fclose(f);
    std::remove(path.c_str());
}

struct Reader {
    const std::string* input;
    std::size_t consumed = 0;
    std::size_t reads = 0;
    const std::string* out;
    std::vector<std::string> unwritten_at_each_read;  // what was missing from the output
};

// Before handing out more input, checks that the output holds everything
// due for the input handed out so far. A stream of the host's own read
// function may wait in it, so the scanner hands its output over before
// each of its reads. At the end of the input the stream
// asks again within the same read, before the scanner has had the last
// bytes: that is where the end-of-input hook's test takes over.
ssize_t read_recording(void* cookie, char* buf, size_t size) {
    auto* r = static_cast<Reader*>(cookie);
    ++r->reads;
    if (r->consumed < r->input->size()) {
        const std::string read_so_far = r->input->substr(0, r->consumed);
        const std::string due = reference_br2nl(without_tag_beginning(read_so_far));
        if (*r->out != due) r->unwritten_at_each_read.push_back(due.substr(std::min(due.size(), r->out->size())));
    }
    const std::size_t n = std::min(size, r->input->size() - r->consumed);
    r->input->copy(buf, n, r->consumed);
    r->consumed += n;
    return static_cast<ssize_t>(n);
}

TEST(Output, EverythingMatchedIsWrittenBeforeTheNextRead) {
    // Reads of 8192 bytes end inside runs, after partial tags and on NULs.
    std::string input;
    while (input.size() < 40000)
        input += std::string("plain text <p>tags<br><BR>\0<b", 30) + "r>" + std::string(81, 'x');
    for (std::size_t cut : {8190u, 16383u, 24574u}) input.replace(cut, 3, "<BR");
    std::string out;
    Reader reader{&input, 0, 0, &out, {}};
    cookie_io_functions_t io{};
    io.read = read_recording;
    // A refill asks for 8192 bytes, no less than the stream's buffer, so
    // the stream reads them with one call.
    std::FILE* in = fopencookie(&reader, "r", io);

    yyrestart(in);
    scan_into(&out);
    std::fclose(in);
    EXPECT_EQ(out, reference_br2nl(input));
    EXPECT_GT(reader.reads, input.size() / 8192);  // the checks ran
    EXPECT_EQ(reader.unwritten_at_each_read, std::vector<std::string>{});
}

TEST(Output, EverythingIsWrittenBeforeTheEndOfInputHook) {
    std::FILE* first = file_with("first<br>stream<b");
    std::FILE* second = file_with("r>second");
    std::string out;
    std::vector<std::string> at_each_wrap;
    ScopedWrapHook hook([&] {
        at_each_wrap.push_back(out);
        if (yyin == second) return 1;
        yyin = second;
        return 0;
    });
    yyrestart(first);
    scan_into(&out);
    std::fclose(first);
    std::fclose(second);
    EXPECT_EQ(at_each_wrap, (std::vector<std::string>{"first\nstream<b", "first\nstream<br>second"}));
}

// A sink whose first write is interrupted by a signal before it writes
// anything, as a handler installed without SA_RESTART does.
ssize_t interrupted_write(void*, const char*, size_t) {
    errno = EINTR;
    return -1;
}

// Through stdio, the bytes of an interrupted write cannot be written again
// reliably: glibc drops what its buffer held, or repeats part of an
// unbuffered write. The scanner reports it rather than go on with output
// that may have lost bytes.
TEST(OutputDeathTest, AnInterruptedWriteIsAFailedWrite) {
    for (int mode : {_IONBF, _IOFBF}) {
        EXPECT_EXIT(
            {
                cookie_io_functions_t io{};
                io.write = interrupted_write;
                yyout = fopencookie(nullptr, "w", io);
                std::setvbuf(yyout, nullptr, mode, 4096);
                std::string input;
                while (input.size() < 3 * OUTPUT_BUFFER_SIZE) input += "some text<br>and a tag<BR>";
                yy_scan_bytes(input.data(), static_cast<int>(input.size()));
                yylex();
            },
            ::testing::ExitedWithCode(2), only_line("output in scanner failed"))
            << (mode == _IONBF ? "unbuffered" : "fully buffered");
    }
}

// A sink that accepts the first 1000 bytes of a write, fails the next call
// with EIO, and then accepts everything: what it got is in a file, for the
// test to read once the scan has ended the process.
struct ShortSink {
    int fd;
    int calls = 0;
};

ssize_t short_then_failed_write(void* cookie, const char* buf, size_t size) {
    auto* sink = static_cast<ShortSink*>(cookie);
    switch (sink->calls++) {
    case 0:
        return write(sink->fd, buf, std::min<size_t>(size, 1000));
    case 1:
        errno = EIO;
        return -1;
    default:
        return write(sink->fd, buf, size);
    }
}

// A short write must end the scan, and the bytes that did not go out must
// not go out later: going on would leave a hole in the output, and a
// block still gathered at the exit would be written a second time, in
// part. Both show as output that is not a prefix of the reference.
TEST(OutputDeathTest, AShortWriteEndsTheOutputWithoutAHoleOrARepeat) {
    std::string input;
    while (input.size() < 3 * OUTPUT_BUFFER_SIZE) input += "some text<br>and a tag<BR>";
    const std::string expected = reference_br2nl(input);
    for (int mode : {_IONBF, _IOFBF}) {
        SCOPED_TRACE(mode == _IONBF ? "unbuffered" : "fully buffered");
        const std::string path = ::testing::TempDir() + "/short_write_" + std::to_string(getpid());
        EXPECT_EXIT(
            {
                cookie_io_functions_t io{};
                io.write = short_then_failed_write;
                yyout = fopencookie(new ShortSink{open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)}, "w", io);
                std::setvbuf(yyout, nullptr, mode, 4096);
                yy_scan_bytes(input.data(), static_cast<int>(input.size()));
                yylex();
            },
            ::testing::ExitedWithCode(2), only_line("output in scanner failed"));
        std::FILE* f = std::fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        const std::string written = contents_of(f);
        std::fclose(f);
        std::remove(path.c_str());
        EXPECT_GE(written.size(), 1000u);
        EXPECT_LT(written.size(), expected.size());
        EXPECT_TRUE(expected.compare(0, written.size(), written) == 0)
            << "the " << written.size() << " bytes written are not the start of the output";
    }
}

}  // namespace
}  // namespace br2nl::testing
