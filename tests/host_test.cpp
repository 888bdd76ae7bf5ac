// What a host program can do with stream buffers: restart the scanner on
// another stream, chain streams through yywrap(), call yylex() again after
// the end, flush and rebind the current buffer, and pick tiny capacities.
#include <gtest/gtest.h>

#include <string>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

TEST(Host, RestartsOnAnotherStream) {
    std::FILE* first = file_with("one<br>");
    std::FILE* second = file_with("two<BR>");
    yyrestart(first);
    EXPECT_EQ(scan_to_end(), "one\n");
    yyrestart(second);
    EXPECT_EQ(yyin, second);
    EXPECT_EQ(scan_to_end(), "two\n");
    std::fclose(first);
    std::fclose(second);
}

TEST(Host, WrapHookChainsStreamsWithoutJoiningATag) {
    std::FILE* first = file_with("x<b");
    std::FILE* second = file_with("r>y<br>");
    int calls = 0;
    ScopedWrapHook hook([&] {
        if (++calls > 1) return 1;
        yyin = second;
        return 0;
    });
    yyrestart(first);
    EXPECT_EQ(scan_to_end(), "x<br>y\n");
    EXPECT_EQ(calls, 2);
    std::fclose(first);
    std::fclose(second);
}

TEST(Host, ScansAgainAfterTheEnd) {
    std::FILE* first = file_with("a<br>");
    std::FILE* second = file_with("b<br>");
    int calls = 0;
    ScopedWrapHook hook([&] { return ++calls, 1; });
    yyrestart(first);
    EXPECT_EQ(scan_to_end(), "a\n");
    // Nothing new: one more read, one more call of the hook, the end again.
    EXPECT_EQ(scan_to_end(), "");
    EXPECT_EQ(calls, 2);
    // A stream the host assigned in between is scanned.
    yyin = second;
    EXPECT_EQ(scan_to_end(), "b\n");
    std::fclose(first);
    std::fclose(second);
}

TEST(Host, TinyCapacityGrowsToHoldAnUnfinishedTag) {
    // A refill must leave one byte of the store free and read at least one:
    // a store that "<br" fills grows to at least 3 + 1 + 1 bytes, and not
    // far beyond what it needs.
    for (int capacity : {1, 2, 3, 4}) {
        std::FILE* in = file_with("<br>x");
        YY_BUFFER_STATE b = yy_create_buffer(in, capacity);
        yy_switch_to_buffer(b);
        EXPECT_EQ(scan_to_end(), "\nx") << capacity;
        EXPECT_GE(b->yy_buf_size, 5u) << capacity;
        EXPECT_LE(b->yy_buf_size, 16u) << capacity;
        yy_delete_buffer(b);
        std::fclose(in);
    }
}

// A host's code in the middle of a scan, right after a tag's action: the
// calls a rule action could make.
std::string scan_with_tag_hook(std::FILE* in, const std::function<void()>& on_tag) {
    yyrestart(in);
    return scan_to_end(on_tag);
}

TEST(Host, FlushingTheCurrentBufferDropsWhatItHolds) {
    // The first read takes 8192 bytes; the flush drops the 8187 still
    // unscanned, and the scan goes on with the next read.
    const std::string tail(10005 - 8192, 'y');
    std::FILE* in = file_with("a<br>" + std::string(8187, 'x') + tail);
    const std::string out = scan_with_tag_hook(in, [] { yy_flush_buffer(yy_current_buffer); });
    EXPECT_EQ(out, "a\n" + tail);
    std::fclose(in);
}

TEST(Host, RebindingTheCurrentBufferKeepsYyin) {
    // yy_init_buffer() empties the buffer and names the other stream in its
    // record, but yyin stays, and the buffer takes over yyin again at its
    // next end: the scan goes on in the first stream.
    const std::string tail(10005 - 8192, 'y');
    std::FILE* in = file_with("a<br>" + std::string(8187, 'x') + tail);
    std::FILE* other = file_with("never read");
    const std::string out = scan_with_tag_hook(in, [&] {
        yy_init_buffer(yy_current_buffer, other);
        EXPECT_EQ(yy_current_buffer->yy_input_file, other);
        EXPECT_EQ(yyin, in);
    });
    EXPECT_EQ(out, "a\n" + tail);
    std::fclose(in);
    std::fclose(other);
}

TEST(HostDeathTest, CapacityBelowOneIsFatal) {
    for (int capacity : {0, -1}) {
        EXPECT_EXIT(yy_create_buffer(stdin, capacity), ::testing::ExitedWithCode(2),
                    only_line("bad buffer size in yy_create_buffer()"))
            << capacity;
    }
}

}  // namespace
}  // namespace br2nl::testing
