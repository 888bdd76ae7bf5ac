// When the output goes out. Bytes that are copied are written in batches,
// but every byte is on yyout before the tag's newline, before each read of
// the next input and before yywrap(), so host code that runs at any of
// these points finds all output so far, and a terminal sees a line's
// output before the next line is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br2nl.h"
#include "testing/hook.h"
#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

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

TEST(Output, CopiedBytesGoInOneWriteAndEachTagsNewlineAlone) {
    EXPECT_EQ(writes_for("one two<p>three<br>four\n<BR><br>x<Br>y"),
              (std::vector<std::string>{"one two<p>three", "\n", "four\n", "\n", "\n", "x<Br>y"}));
    // A NUL of the data takes the slow path, but joins the same write.
    EXPECT_EQ(writes_for(std::string("a\0b<b\0r>", 8)), (std::vector<std::string>{std::string("a\0b<b\0r>", 8)}));
}

TEST(Output, EverythingBeforeATagIsWrittenWhenItsNewlineIs) {
    const std::string input = "text<br><p>more<BR><<br>end";
    std::string out;
    std::vector<std::string> before_each_tag;
    std::FILE* in = file_with(input);
    yyrestart(in);
    scan_into(&out, [&](const std::string& bytes) {
        if (bytes == "\n") before_each_tag.push_back(out.substr(0, out.size() - 1));
    });
    std::fclose(in);
    EXPECT_EQ(before_each_tag, (std::vector<std::string>{"text", "text\n<p>more", "text\n<p>more\n<"}));
}

// The length of the unfinished tag at the end of `text`, which the scanner
// keeps for the next read instead of writing it.
std::size_t unfinished_tag_at_end(const std::string& text) {
    for (std::size_t length = 3; length > 0; --length) {
        if (length > text.size()) continue;
        const std::string tail = text.substr(text.size() - length);
        if (std::string("<br>").compare(0, length, tail) == 0 || std::string("<BR>").compare(0, length, tail) == 0)
            return length;
    }
    return 0;
}

struct Reader {
    const std::string* input;
    std::size_t consumed = 0;
    std::size_t reads = 0;
    const std::string* out;
    std::vector<std::string> unwritten_at_each_read;  // what was missing from the output
};

// Before handing out more input, checks that the output holds everything
// due for the input handed out so far. At the end of the input the stream
// asks again within the same read, before the scanner has had the last
// bytes: that is where the end-of-input hook's test takes over.
ssize_t read_recording(void* cookie, char* buf, size_t size) {
    auto* r = static_cast<Reader*>(cookie);
    ++r->reads;
    if (r->consumed < r->input->size()) {
        const std::string read_so_far = r->input->substr(0, r->consumed);
        const std::string due =
            reference_br2nl(read_so_far.substr(0, read_so_far.size() - unfinished_tag_at_end(read_so_far)));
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
    while (input.size() < 40000) input += std::string("plain text <p>tags<br><BR>\0<b", 30) + "r>" + std::string(81, 'x');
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

}  // namespace
}  // namespace br2nl::testing
