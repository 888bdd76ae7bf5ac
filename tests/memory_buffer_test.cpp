// Buffers over memory: which blocks yy_scan_buffer() refuses, what the
// three scan operations build and who owns it. That they give the output a
// stream gives is filter_test's and differential_test's.
#include <gtest/gtest.h>

#include <climits>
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

using namespace std::string_literals;

TEST(ScanBuffer, RefusesABlockAndChangesNothing) {
    char last_not_nul[] = {'a', 0, 'x'};
    char second_to_last_not_nul[] = {'a', 'x', 0};
    char two_bytes_first_not_nul[] = {'x', 0};
    char tiny[] = {0, 0};
    // A null base shows that the block is not read at all: reading it would
    // crash. So does a size far beyond the tiny block it is given with.
    const struct {
        const char* name;
        char* base;
        yy_size_t size;
    } cases[] = {
        {"size 0", nullptr, 0},
        {"size 1", nullptr, 1},
        {"last byte not NUL", last_not_nul, sizeof last_not_nul},
        {"byte before the last not NUL", second_to_last_not_nul, sizeof second_to_last_not_nul},
        {"no room for text, first byte not NUL", two_bytes_first_not_nul, sizeof two_bytes_first_not_nul},
        {"text one byte longer than INT_MAX", tiny, static_cast<yy_size_t>(INT_MAX) + 3},
        {"largest size", tiny, UINT32_MAX},
    };

    std::FILE* in = file_with("ab");
    yyrestart(in);
    for (const auto& c : cases) {
        const ScanSnapshot before;
        EXPECT_EQ(yy_scan_buffer(c.base, c.size), nullptr) << c.name;
        EXPECT_EQ(ScanSnapshot(), before) << c.name;
    }
    std::fclose(in);
}

TEST(ScanBuffer, ScansTheCallersBlockInPlace) {
    char block[] = "a<br>b\0";  // the text, then two NULs
    YY_BUFFER_STATE b = yy_scan_buffer(block, sizeof block);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(yy_current_buffer, b);
    EXPECT_EQ(yyin, nullptr);
    EXPECT_EQ(b->yy_ch_buf, block);
    EXPECT_EQ(b->yy_buf_pos, block);
    EXPECT_EQ(b->yy_buf_size, 6u);
    EXPECT_EQ(b->yy_n_chars, 6);
    EXPECT_EQ(b->yy_is_our_buffer, 0);
    EXPECT_EQ(b->yy_fill_buffer, 0);
    EXPECT_EQ(b->yy_buffer_status, BUFFER_FRESH);

    EXPECT_EQ(scan_to_end([&] { EXPECT_EQ(yytext, block + 1); }), "a\nb");
    // The scan wrote into the block, and put back every byte it displaced.
    EXPECT_EQ(std::string(block, sizeof block), "a<br>b\0\0"s);
    yy_delete_buffer(b);
}

TEST(MemoryBuffers, EmptyTextEndsInputAtOnce) {
    char block[] = {0, 0};
    const struct {
        const char* name;
        std::function<YY_BUFFER_STATE()> make;
        int owns_store;
    } cases[] = {
        {"yy_scan_buffer", [&] { return yy_scan_buffer(block, sizeof block); }, 0},
        {"yy_scan_bytes", [] { return yy_scan_bytes("x", 0); }, 1},
        {"yy_scan_string", [] { return yy_scan_string(""); }, 1},
    };
    for (const auto& c : cases) {
        int wraps = 0;
        ScopedWrapHook hook([&] { return ++wraps, 1; });
        YY_BUFFER_STATE b = c.make();
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->yy_buf_size, 0u) << c.name;
        EXPECT_EQ(b->yy_is_our_buffer, c.owns_store) << c.name;
        EXPECT_EQ(scan_to_end(), "") << c.name;
        EXPECT_EQ(wraps, 1) << c.name;
        yy_delete_buffer(b);
    }
}

TEST(MemoryBuffers, BytesKeepTheirNulsAStringStopsAtTheFirst) {
    const std::string text = "a<br>\0b"s;
    const struct {
        const char* name;
        std::function<YY_BUFFER_STATE()> make;
        std::string expected;
    } cases[] = {
        {"yy_scan_bytes", [&] { return yy_scan_bytes(text.data(), 7); }, "a\n\0b"s},
        {"yy_scan_string", [&] { return yy_scan_string(text.data()); }, "a\n"},
    };
    for (const auto& c : cases) {
        YY_BUFFER_STATE b = c.make();
        EXPECT_EQ(b->yy_n_chars, static_cast<int>(c.expected.size()) + 3) << c.name;
        EXPECT_EQ(scan_to_end(), c.expected) << c.name;
        yy_delete_buffer(b);
    }
}

TEST(ScanBytes, TheCallersBytesAreFreeOnceItReturns) {
    std::string text = "a<br>b";
    YY_BUFFER_STATE b = yy_scan_bytes(text.data(), static_cast<int>(text.size()));
    EXPECT_NE(b->yy_ch_buf, text.data());
    text.assign(text.size(), 'z');
    EXPECT_EQ(scan_to_end(), "a\nb");
    yy_delete_buffer(b);
}

TEST(MemoryBuffers, HookWithNoNewInputMeetsTheEndAgain) {
    // The hook returns 0 but arranges nothing, so the driver restarts the
    // buffer on yyin, which a buffer over memory left null. A refill from
    // no stream finds the end of input.
    int wraps = 0;
    ScopedWrapHook hook([&] { return ++wraps > 1; });
    YY_BUFFER_STATE b = yy_scan_string("a");
    EXPECT_EQ(scan_to_end(), "a");
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(yy_current_buffer, b);
    EXPECT_EQ(yyin, nullptr);
    yy_delete_buffer(b);
}

TEST(ScanBytesDeathTest, NegativeLengthIsFatal) {
    for (int len : {-1, INT_MIN}) {
        EXPECT_EXIT(yy_scan_bytes("abc", len), ::testing::ExitedWithCode(2), only_line("bad buffer in yy_scan_bytes()"))
            << len;
    }
}

}  // namespace
}  // namespace br2nl::testing
