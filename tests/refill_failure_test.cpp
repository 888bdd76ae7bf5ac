// The refill's fatal errors: a read that fails, on the block and on the
// terminal path; a store that cannot grow; a scan position past the
// sentinels. Each ends the process with its one line and status 2, after
// everything scanned before it has been written out.
#include <gtest/gtest.h>

#include <string>

#include "br2nl.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/reference.h"
#include "testing/scripted_streams.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

// A stream that yields `data`, which must outlive it, in reads as large as
// asked, and then fails: every read past it is an error (EIO), never end
// of file.
std::FILE* failing_stream(const std::string& data) {
    SourceScript script;
    script.fail_at = data.size();
    return scripted_source(data, script);
}

// Exactly one refill's worth of lines, ending inside a line: the first read
// is served whole, and the error comes alone with the next one.
std::string one_full_read() {
    std::string s;
    for (int i = 0; s.size() < READ_CHUNK_MAX; ++i) s += "line<br>" + std::to_string(i) + "\n";
    s.resize(READ_CHUNK_MAX);
    s.back() = 'z';  // no unfinished tag: every byte gets scanned
    return s;
}

struct ReadFailure {
    const char* name;
    std::string data;  // what the stream yields before its error
};

const ReadFailure kReadFailures[] = {
    {"AtOnce", ""},
    {"AfterAFullRead", one_full_read()},
    // The read that yields these bytes meets the error too.
    {"InsideARead", "one<br>two\nthree<BR>"},
};

void PrintTo(const ReadFailure& f, std::ostream* os) { *os << f.name; }

class ReadFailureTest : public ::testing::TestWithParam<std::tuple<ReadFailure, bool>> {};

TEST_P(ReadFailureTest, WritesWhatWasScannedAndExits2) {
    const auto& [failure, terminal] = GetParam();
    // A block read keeps the bytes of a read that also failed, and fails at
    // the next read, which yields nothing. A terminal read fails as soon as
    // it meets the error, and drops the unfinished line it was reading.
    std::string scanned = failure.data;
    if (terminal) scanned.resize(scanned.rfind('\n') == std::string::npos ? 0 : scanned.rfind('\n') + 1);

    std::FILE* out = std::tmpfile();
    EXPECT_EXIT(
        {
            YY_BUFFER_STATE b = yy_create_buffer(failing_stream(failure.data), DEFAULT_BUFFER_SIZE);
            b->yy_is_interactive = terminal;
            yy_switch_to_buffer(b);
            yyout = out;
            while (yylex() != 0) {
            }
        },
        ::testing::ExitedWithCode(2), only_line("input in scanner failed"));
    EXPECT_EQ(contents_of(out), reference_br2nl(scanned));
    std::fclose(out);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kReadFailures), ::testing::Bool()),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param).name) +
                                    (std::get<1>(param_info.param) ? "Terminal" : "Block");
                         });

TEST(RefillDeathTest, ACallersBlockThatCannotGrowOverflows) {
    // Capacity 4, bound to a stream: "<br" and the byte a refill always
    // leaves free fill it, and the block is not the scanner's to grow.
    char block[] = "abcd\0";
    std::FILE* out = std::tmpfile();
    EXPECT_EXIT(
        {
            yy_scan_buffer(block, sizeof block);
            yyrestart(file_with("xy<br>"));
            yyout = out;
            while (yylex() != 0) {
            }
        },
        ::testing::ExitedWithCode(2), only_line("fatal error - scanner input buffer overflow"));
    EXPECT_EQ(contents_of(out), "xy");
    std::fclose(out);
}

TEST(RefillDeathTest, AScanPositionPastTheSentinelsIsAnInternalError) {
    EXPECT_EXIT(
        {
            yy_scan_string("abc");
            yy_c_buf_p = yy_current_buffer->yy_ch_buf + yy_n_chars + 2;
            yy_get_next_buffer();
        },
        ::testing::ExitedWithCode(2), only_line("fatal scanner internal error--end of buffer missed"));
}

}  // namespace
}  // namespace br2nl::testing
