// Character input and push-back, called where rule actions call them:
// right after the tag rule's action, reached through the driver's token
// loop (scan_to_end() with a hook), with yytext terminated in place and the
// displaced byte in yy_hold_char.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "br2nl.h"
#include "buffer/char_input.h"
#include "buffer/scan_state.h"
#include "testing/bytes.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

// An action for the first tag only: push `count` bytes 'x' back in front of
// the scan position, keeping yytext where it is.
std::function<void()> push_back_once(int count) {
    return [count, done = false]() mutable {
        if (std::exchange(done, true)) return;
        for (int i = 0; i < count; ++i) yyunput('x', yytext);
    };
}

TEST(Input, ReturnsEveryByteValue) {
    const std::string text = "<br>" + every_byte_value() + "z";
    YY_BUFFER_STATE b = yy_scan_bytes(text.data(), static_cast<int>(text.size()));

    const std::string out = scan_to_end([] {
        for (int i = 0; i < 256; ++i) ASSERT_EQ(input(), i);
        // The first byte taken sat where yytext's terminator was.
        EXPECT_STREQ(yytext, "<br>");
    });
    // The next match starts behind the last byte taken.
    EXPECT_EQ(out, "\nz");
    yy_delete_buffer(b);
}

TEST(Input, AcrossARefillKeepsTheToken) {
    // The first read takes 8192 bytes and ends with the tag.
    std::FILE* in = file_with(std::string(8188, 'x') + "<br>yz");
    yyrestart(in);
    const std::string out = scan_to_end([] {
        EXPECT_EQ(input(), 'y');
        EXPECT_EQ(yytext, yy_current_buffer->yy_ch_buf);
        EXPECT_STREQ(yytext, "<br>");
        EXPECT_EQ(yyleng, 4);
    });
    EXPECT_EQ(out, std::string(8188, 'x') + "\nz");
    std::fclose(in);
}

TEST(Input, AtTheEndReturnsMinusOneAndAgain) {
    std::FILE* in = file_with("<br>");
    const struct {
        const char* name;
        std::function<void()> set_up;
    } sources[] = {
        {"stream", [&] { yyrestart(in); }},
        {"memory", [] { yy_scan_string("<br>"); }},
    };
    for (const auto& source : sources) {
        int wraps = 0;
        ScopedWrapHook hook([&] { return ++wraps, 1; });
        source.set_up();
        const std::string out = scan_to_end([&] {
            EXPECT_EQ(input(), -1);
            EXPECT_EQ(input(), -1);
            EXPECT_EQ(wraps, 2);
        });
        EXPECT_EQ(out, "\n") << source.name;
        EXPECT_EQ(wraps, 3) << source.name;
        yy_delete_buffer(yy_current_buffer);
    }
    std::fclose(in);
}

TEST(Input, OnABufferSwitchedToAfterItsEnd) {
    YY_BUFFER_STATE exhausted = yy_scan_string("m");
    EXPECT_EQ(scan_to_end(), "m");

    std::FILE* in = file_with("<br>s");
    YY_BUFFER_STATE stream = yy_create_buffer(in, 16384);
    yy_switch_to_buffer(stream);
    const std::string out = scan_to_end([&] {
        yy_switch_to_buffer(exhausted);
        EXPECT_EQ(input(), -1);
        EXPECT_EQ(input(), -1);
        yy_switch_to_buffer(stream);
    });
    EXPECT_EQ(out, "\ns");

    yy_delete_buffer(exhausted);
    yy_delete_buffer(stream);
    std::fclose(in);
}

TEST(Input, AtTheEndGoesOnInTheBufferTheHookChose) {
    std::FILE* in = file_with("<br>");
    YY_BUFFER_STATE stream = yy_create_buffer(in, 16384);
    yy_switch_to_buffer(stream);
    YY_BUFFER_STATE chosen = nullptr;
    ScopedWrapHook hook([&] {
        if (chosen) return 1;
        chosen = yy_scan_string("xy");
        return 0;
    });
    EXPECT_EQ(scan_to_end([] { EXPECT_EQ(input(), 'x'); }), "\ny");
    yy_delete_buffer(chosen);
    yy_delete_buffer(stream);
    std::fclose(in);
}

TEST(Input, AtTheEndGoesOnInTheStreamTheHookChose) {
    // Character input leaves the switch flag as it finds it; an end of
    // input met by the driver clears it.
    std::FILE* empty = file_with("");
    yyrestart(empty);
    EXPECT_EQ(scan_to_end(), "");

    std::FILE* first = file_with("<br>");
    std::FILE* second = file_with("yz");
    yyrestart(first);
    bool chained = false;
    ScopedWrapHook hook([&] {
        if (std::exchange(chained, true)) return 1;
        yyin = second;
        return 0;
    });
    // The hook named a new stream without switching buffers: the current
    // buffer restarts on it, and the tag's own text is dropped.
    EXPECT_EQ(scan_to_end([&] {
                  EXPECT_EQ(input(), 'y');
                  EXPECT_EQ(yy_current_buffer->yy_input_file, second);
              }),
              "\nz");
    std::fclose(empty);
    std::fclose(first);
    std::fclose(second);
}

TEST(Yyunput, InTheMiddleOfABuffer) {
    // Only the low 8 bits are stored: -1 is byte 255, not end of input.
    const struct {
        int c;
        char stored;
    } pushes[] = {{'x', 'x'}, {-1, '\xff'}, {'y' + 256, 'y'}};
    std::FILE* in = file_with("<br>bc");
    const std::function<void()> sources[] = {
        [&] { yyrestart(in); },
        [] { yy_scan_string("<br>bc"); },
    };
    for (const auto& set_up : sources) {
        for (const auto& push : pushes) {
            std::rewind(in);
            set_up();
            const std::string out = scan_to_end([&] {
                char* const store = yy_current_buffer->yy_ch_buf;
                yyunput(push.c, yytext);
                EXPECT_EQ(yy_n_chars, 6);
                EXPECT_EQ(yy_c_buf_p, store + 3);
                EXPECT_EQ(*yy_c_buf_p, push.stored);
                EXPECT_EQ(yytext, store);
            });
            EXPECT_EQ(out, "\n"s + push.stored + "bc") << push.c;
            yy_delete_buffer(yy_current_buffer);
        }
    }
    std::fclose(in);
}

TEST(Yyunput, ShiftsTheTextToTheTopOfTheStore) {
    std::FILE* in = file_with("a<br>b");
    yyrestart(in);
    ASSERT_EQ(yy_current_buffer->yy_buf_size, 16384u);
    bool done = false;
    const std::string out = scan_to_end([&] {
        if (std::exchange(done, true)) return;
        char* const store = yy_current_buffer->yy_ch_buf;
        // Putting the tag back leaves the scanner as it stood right after
        // the one-byte token "a": scan position 1, "a<br>b" in the store.
        for (char c : {'>', 'r', 'b', '<'}) yyunput(c, yytext);
        ASSERT_EQ(yy_c_buf_p, store + 1);
        ASSERT_EQ(std::string(store, 8), "a<br>b\0\0"s);

        // The text and its two sentinels move up by 16384 - 6 bytes, to the
        // last 8 bytes of the store; "x" lands on the moved "a", whose token
        // started at the start of the store.
        yyunput('x', store);
        char* const moved = store + 16378;
        EXPECT_EQ(std::string(moved, 8), "x<br>b\0\0"s);
        EXPECT_EQ(yytext, moved);
        EXPECT_EQ(yy_c_buf_p, moved);
        EXPECT_EQ(yy_n_chars, 16384);
        EXPECT_EQ(yy_current_buffer->yy_n_chars, 16384);
    });
    EXPECT_EQ(out, "a\nx\nb");
    std::fclose(in);
}

// How many bytes a push-back finds room for in front of a first tag at
// store position 1: its position, plus the free room of the store once.
struct PushBackRoom {
    const char* name;
    std::function<void()> set_up;  // makes a buffer over "a<br>b" current
    int room;
    std::string output;  // when exactly `room` bytes are pushed back
};

const PushBackRoom kRooms[] = {
    // No free room: the store is the text.
    {"memory", [] { yy_scan_string("a<br>b"); }, 4, "a\nxxxxb"},
    // Capacity 8 holding 6 bytes: one shift gains 2 bytes, a second none.
    {"stream of capacity 8",
     [] {
         static std::FILE* const in = file_with("a<br>b");
         std::rewind(in);
         yy_switch_to_buffer(yy_create_buffer(in, 8));
     },
     6, "a\nxxxxxxb"},
};

TEST(Yyunput, FillsTheRoomInFrontOfTheScanPosition) {
    for (const PushBackRoom& r : kRooms) {
        r.set_up();
        EXPECT_EQ(scan_to_end(push_back_once(r.room)), r.output) << r.name;
        yy_delete_buffer(yy_current_buffer);
    }
}

TEST(YyunputDeathTest, OneMoreByteOverflows) {
    for (const PushBackRoom& r : kRooms) {
        EXPECT_EXIT(
            {
                r.set_up();
                scan_to_end(push_back_once(r.room + 1));
            },
            ::testing::ExitedWithCode(2), only_line("scanner push-back overflow"))
            << r.name;
    }
}

TEST(YyunputDeathTest, OverflowsInTheLargestBufferOverMemory) {
    // A text of INT_MAX bytes is the longest yy_scan_buffer() accepts; its
    // count plus the two sentinels does not fit an int. Only the first and
    // the last pages of the block are ever touched. It is mapped rather
    // than allocated, so that a leak checker at exit does not read it all.
    const yy_size_t size = static_cast<yy_size_t>(INT_MAX) + 2;
    EXPECT_EXIT(
        {
            auto block = static_cast<char*>(
                mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
            ASSERT_NE(block, MAP_FAILED);
            std::memcpy(block, "<br>", 4);
            block[size - 2] = block[size - 1] = 0;
            yy_scan_buffer(block, size);
            scan_to_end(push_back_once(4));
        },
        ::testing::ExitedWithCode(2), only_line("scanner push-back overflow"));
}

TEST(CharInputDeathTest, NeedsACurrentBuffer) {
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } calls[] = {
        {"input", [] { input(); }, "no current buffer in input()"},
        {"yyunput", [] { yyunput('x', yytext); }, "no current buffer in yyunput()"},
    };
    for (const auto& c : calls) {
        EXPECT_EXIT(
            {
                yy_scan_string("<br>");
                scan_to_end([&] {
                    yy_delete_buffer(yy_current_buffer);
                    c.call();
                });
            },
            ::testing::ExitedWithCode(2), only_line(c.message))
            << c.name;
    }
}

}  // namespace
}  // namespace br2nl::testing
