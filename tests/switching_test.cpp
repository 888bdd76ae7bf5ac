// Moving between buffers and releasing them: a buffer switched away from
// resumes exactly where it stopped, an end-of-input hook keeps the scan in
// the buffer it chose, and deleting releases only what the scanner owns.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/scan_snapshot.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

TEST(Switching, AStreamResumesAtTheByteAfterTheSwitch) {
    std::FILE* in = file_with("a<br>b<br>c");
    yyrestart(in);
    YY_BUFFER_STATE stream = yy_current_buffer;
    YY_BUFFER_STATE memory = nullptr;

    // The first tag's action switches to a buffer over memory; at its end
    // the hook switches back.
    ScopedWrapHook hook([&] {
        if (yy_current_buffer != memory) return 1;
        yy_switch_to_buffer(stream);
        EXPECT_EQ(yyin, in);
        EXPECT_EQ(yy_c_buf_p, stream->yy_ch_buf + 5);
        // The NUL that ended the tag's text is the input byte again.
        EXPECT_EQ(std::string(stream->yy_ch_buf, 11), "a<br>b<br>c");
        return 0;
    });
    const std::string out = scan_to_end([&] {
        if (!memory) memory = yy_scan_string("m<BR>");
    });
    EXPECT_EQ(out, "a\nm\nb\nc");

    yy_delete_buffer(memory);
    std::fclose(in);
}

TEST(Switching, ToTheCurrentBufferChangesNothing) {
    std::FILE* in = file_with("a<br>b");
    YY_BUFFER_STATE b = yy_create_buffer(in, 16384);
    yy_switch_to_buffer(b);
    ASSERT_EQ(yy_did_buffer_switch_on_eof, 1);

    // Mid-token nothing is saved: yytext stays terminated, the record keeps
    // its old position.
    const std::string out = scan_to_end([&] {
        const ScanSnapshot before;
        yy_switch_to_buffer(b);
        EXPECT_EQ(ScanSnapshot(), before);
        EXPECT_EQ(yytext[yyleng], '\0');
        EXPECT_EQ(b->yy_buf_pos, b->yy_ch_buf);
    });
    EXPECT_EQ(out, "a\nb");

    // The driver cleared the flag before it called the hook; it stays so.
    ASSERT_EQ(yy_did_buffer_switch_on_eof, 0);
    yy_switch_to_buffer(b);
    EXPECT_EQ(yy_did_buffer_switch_on_eof, 0);

    yy_delete_buffer(b);
    std::fclose(in);
}

TEST(Switching, BackToAnExhaustedBufferMeetsTheEndAgain) {
    YY_BUFFER_STATE second = yy_scan_string("b");
    YY_BUFFER_STATE first = yy_scan_string("a");
    int wraps = 0;
    ScopedWrapHook hook([&] {
        if (++wraps > 1) return 1;
        yy_switch_to_buffer(second);
        return 0;
    });
    EXPECT_EQ(scan_to_end(), "ab");
    EXPECT_EQ(wraps, 2);

    yy_switch_to_buffer(first);
    EXPECT_EQ(scan_to_end(), "");
    EXPECT_EQ(wraps, 3);

    yy_delete_buffer(first);
    yy_delete_buffer(second);
}

TEST(Switching, YyinFollowsTheCurrentBuffer) {
    char block[] = "x\0";
    const std::function<YY_BUFFER_STATE()> scans[] = {
        [&] { return yy_scan_buffer(block, sizeof block); },
        [] { return yy_scan_bytes("x", 1); },
        [] { return yy_scan_string("x"); },
    };
    std::FILE* in = file_with("s");
    yyrestart(in);
    YY_BUFFER_STATE stream = yy_current_buffer;
    for (const auto& scan : scans) {
        YY_BUFFER_STATE memory = scan();
        EXPECT_EQ(yyin, nullptr);
        yy_switch_to_buffer(stream);
        EXPECT_EQ(yyin, in);
        yy_delete_buffer(memory);
    }
    EXPECT_EQ(scan_to_end(), "s");
    std::fclose(in);
}

TEST(Deleting, ANullOrOtherBufferLeavesTheScanAlone) {
    std::FILE* in = file_with("a<br>b");
    yyrestart(in);
    YY_BUFFER_STATE other = yy_create_buffer(in, 16);
    const std::string out = scan_to_end([&] {
        const ScanSnapshot before;
        yy_delete_buffer(nullptr);
        yy_delete_buffer(other);
        EXPECT_EQ(ScanSnapshot(), before);
    });
    EXPECT_EQ(out, "a\nb");
    std::fclose(in);
}

TEST(Deleting, TheCurrentBufferLeavesNoneCurrent) {
    // However the host goes on afterwards, the scan continues in a buffer
    // of its choosing and nothing touches the released one.
    std::FILE* next = file_with("n");
    YY_BUFFER_STATE waiting = nullptr;
    const struct {
        const char* name;
        std::function<void()> go_on;
        std::string expected;
    } cases[] = {
        {"switch to another buffer", [&] { yy_switch_to_buffer(waiting); }, "a\nm"},
        {"restart on a stream", [&] { yyrestart(next); }, "a\nn"},
    };
    for (const auto& c : cases) {
        waiting = yy_scan_string("m");
        YY_BUFFER_STATE deleted = yy_scan_string("a<br>b");
        const std::string out = scan_to_end([&] {
            yy_delete_buffer(deleted);
            EXPECT_EQ(yy_current_buffer, nullptr);
            c.go_on();
        });
        EXPECT_EQ(out, c.expected) << c.name;
        if (yy_current_buffer != waiting) yy_delete_buffer(yy_current_buffer);
        yy_delete_buffer(waiting);
    }
    std::fclose(next);
}

TEST(Deleting, YylexAfterwardsCreatesAStreamBufferOnYyin) {
    YY_BUFFER_STATE b = yy_scan_string("a");
    EXPECT_EQ(scan_to_end(), "a");
    yy_delete_buffer(b);
    ASSERT_EQ(yy_current_buffer, nullptr);

    std::FILE* in = file_with("b<br>");
    yyin = in;
    EXPECT_EQ(scan_to_end(), "b\n");
    ASSERT_NE(yy_current_buffer, nullptr);
    EXPECT_EQ(yy_current_buffer->yy_buf_size, static_cast<yy_size_t>(DEFAULT_BUFFER_SIZE));
    EXPECT_EQ(yy_current_buffer->yy_input_file, in);
    yy_delete_buffer(yy_current_buffer);
    std::fclose(in);
}

TEST(Deleting, TheCallersBlockStaysTheCallers) {
    // On the stack: releasing it would abort the process at once.
    char block[] = "a<br>\0";
    yy_delete_buffer(yy_scan_buffer(block, sizeof block));
    YY_BUFFER_STATE again = yy_scan_buffer(block, sizeof block);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(scan_to_end(), "a\n");
    yy_delete_buffer(again);
}

TEST(SwitchingDeathTest, ToNoBufferWhileOneIsCurrentIsFatal) {
    yy_scan_string("a");
    EXPECT_EXIT(yy_switch_to_buffer(nullptr), ::testing::ExitedWithCode(2),
                only_line("bad buffer in yy_switch_to_buffer()"));
    yy_delete_buffer(yy_current_buffer);
}

TEST(Switching, ToNoBufferWhenNoneIsCurrentDoesNothing) {
    yy_delete_buffer(yy_scan_string("a"));
    const ScanSnapshot before;
    yy_switch_to_buffer(nullptr);
    EXPECT_EQ(ScanSnapshot(), before);
}

}  // namespace
}  // namespace br2nl::testing
