// Which stream the scanner reads when a host assigns yyin itself and also
// flushes, reloads, rebinds, restarts or switches buffers, and when the
// end-of-input hook goes on in a new stream after a buffer over memory.
//
// The refill reads the scanner-wide yyin. A buffer's record names a
// stream too: reloading the buffer (a flush of the current buffer, a
// switch, a restart) sets yyin from it, and a fresh buffer takes over yyin
// into its record when its scan begins.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "br2nl.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

TEST(StreamBinding, YyinAssignedBetweenScansThenAnOperation) {
    struct Streams {
        std::FILE* first;
        std::FILE* second;  // assigned to yyin
        std::FILE* third;
        YY_BUFFER_STATE other;  // a buffer on `third`, not current
    };
    const struct {
        const char* name;
        std::function<void(Streams&)> operation;
        std::string output;  // of the next scan
    } cases[] = {
        {"none: the assignment holds", [](Streams&) {}, "two\n"},
        // Each reload sets yyin from the record, which names `first`, at
        // its end: the next scan finds nothing.
        {"flush the current buffer", [](Streams&) { yy_flush_buffer(yy_current_buffer); }, ""},
        {"reload the current buffer", [](Streams&) { yy_load_buffer_state(); }, ""},
        // The rebinding comes after the reload; the fresh buffer then takes
        // over the reloaded yyin, not the stream it was rebound to.
        {"rebind the current buffer", [](Streams& s) { yy_init_buffer(yy_current_buffer, s.third); }, ""},
        {"flush another buffer", [](Streams& s) { yy_flush_buffer(s.other); }, "two\n"},
        {"restart on a third stream", [](Streams& s) { yyrestart(s.third); }, "three\n"},
        {"switch to a buffer on a third stream", [](Streams& s) { yy_switch_to_buffer(s.other); }, "three\n"},
    };
    for (const auto& c : cases) {
        Streams s{file_with("one<br>"), file_with("two<br>"), file_with("three<br>"), nullptr};
        s.other = yy_create_buffer(s.third, 16);
        yyrestart(s.first);
        YY_BUFFER_STATE const restarted = yy_current_buffer;
        ASSERT_EQ(scan_to_end(), "one\n") << c.name;
        yyin = s.second;
        c.operation(s);
        EXPECT_EQ(scan_to_end(), c.output) << c.name;

        yy_delete_buffer(restarted);
        yy_delete_buffer(s.other);
        for (std::FILE* f : {s.first, s.second, s.third}) std::fclose(f);
    }
}

TEST(StreamBinding, YyinAssignedDuringAScanFeedsTheNextRefill) {
    // The first read takes all of `first`, which ends inside a tag; the
    // tag's action names `second`, and the refill that completes the tag
    // reads it, though the buffer's record still names `first`.
    std::FILE* first = file_with("a<br>xx<b");
    std::FILE* second = file_with("r>y");
    yyrestart(first);
    EXPECT_EQ(scan_to_end([&] {
                  yyin = second;
                  EXPECT_EQ(yy_current_buffer->yy_input_file, first);
              }),
              "a\nxx\ny");
    yy_delete_buffer(yy_current_buffer);
    std::fclose(first);
    std::fclose(second);
}

// A buffer over memory that the driver or the host restarts on a stream is
// filled from it like any stream buffer, in the store it has: a copy grows
// it, a caller's block is written into and must hold an unfinished tag.
TEST(StreamBinding, ABufferOverMemoryRestartedOnAStream) {
    const struct {
        const char* name;
        std::function<YY_BUFFER_STATE()> make;
        bool restart_at_its_end;  // by the hook, else at once by the host
        std::string output;
    } cases[] = {
        {"empty copy", [] { return yy_scan_string(""); }, false, "s\nt\n"},
        {"copy of 3 bytes, at its end", [] { return yy_scan_bytes("m<b", 3); }, true, "m<bs\nt\n"},
        {"caller's block of 5 bytes, at its end",
         [] {
             static char block[] = "m<br>\0";
             return yy_scan_buffer(block, sizeof block);
         },
         true, "m\ns\nt\n"},
    };
    for (const auto& c : cases) {
        std::FILE* in = file_with("s<br>t<BR>");
        bool restarted = false;
        ScopedWrapHook hook([&] {
            if (!c.restart_at_its_end || std::exchange(restarted, true)) return 1;
            yyin = in;  // the driver restarts the buffer on it
            return 0;
        });
        YY_BUFFER_STATE b = c.make();
        if (!c.restart_at_its_end) yyrestart(in);
        EXPECT_EQ(scan_to_end(), c.output) << c.name;
        EXPECT_EQ(yy_current_buffer, b) << c.name;
        EXPECT_EQ(b->yy_fill_buffer, 1) << c.name;
        yy_delete_buffer(b);
        std::fclose(in);
    }
}

TEST(StreamBindingDeathTest, AnEmptyCallersBlockRestartedOnAStreamOverflows) {
    static char block[] = {0, 0};
    EXPECT_EXIT(
        {
            yy_scan_buffer(block, sizeof block);
            yyrestart(file_with("s"));
            yyout = std::tmpfile();
            while (yylex() != 0) {
            }
        },
        ::testing::ExitedWithCode(2), only_line("fatal error - scanner input buffer overflow"));
}

TEST(StreamBinding, TheHookChainsStreamsAfterABufferOverMemory) {
    std::FILE* streams[] = {file_with("b<b"), file_with("r>c"), file_with("<BR>")};
    std::size_t next = 0;
    int wraps = 0;
    ScopedWrapHook hook([&] {
        ++wraps;
        if (next == std::size(streams)) return 1;
        yyin = streams[next++];
        return 0;
    });
    YY_BUFFER_STATE b = yy_scan_string("a<br>");
    EXPECT_EQ(scan_to_end(), "a\nb<br>c\n");
    EXPECT_EQ(wraps, 4);
    yy_delete_buffer(b);
    for (std::FILE* f : streams) std::fclose(f);
}

// What the first refill holds when the first tag's action runs: a whole
// read from a file or a pipe, a line from a terminal.
std::size_t first_refill_from(std::FILE* in) {
    std::size_t held = 0;
    yyrestart(in);
    scan_to_end([&] {
        if (held == 0) held = static_cast<std::size_t>(yy_n_chars);
    });
    yy_delete_buffer(yy_current_buffer);
    return held;
}

TEST(StreamBinding, FilesAndPipesAreReadInBlocksTerminalsByLine) {
    std::string lines;
    while (lines.size() < 20000) lines += "a line<br>\n";

    std::FILE* file = file_with(lines);
    EXPECT_EQ(first_refill_from(file), static_cast<std::size_t>(READ_CHUNK_MAX));
    std::fclose(file);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETPIPE_SZ, 65536) >= 0, true);
    ASSERT_EQ(write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fds[1]);
    std::FILE* pipe_end = fdopen(fds[0], "r");
    EXPECT_EQ(first_refill_from(pipe_end), static_cast<std::size_t>(READ_CHUNK_MAX));
    std::fclose(pipe_end);

    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string typed = "a line<br>\nand more\n\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::FILE* terminal = fdopen(slave, "r");
    EXPECT_EQ(first_refill_from(terminal), std::string("a line<br>\n").size());
    std::fclose(terminal);
    close(master);
}

}  // namespace
}  // namespace br2nl::testing
