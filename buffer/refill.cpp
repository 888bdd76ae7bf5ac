#include "buffer/refill.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "runtime/fatal.h"
#include "runtime/memory.h"
#include "runtime/output.h"
#include "buffer/partial_read.h"
#include "buffer/scan_state.h"

namespace br2nl {
namespace {

// When the gathered output goes to yyout, apart from a full buffer
// (output.h) and a fatal exit (fatal.cpp), is decided here: every wait for
// input and every end of input happens inside a refill.
//  - Before a read that may wait for input that has not arrived, the
//    gathered bytes go to yyout and yyout's own buffer is flushed, so that
//    output never waits for input: a terminal shows each line's output
//    before the next line is read, and the reader of a pipe gets what was
//    scanned before the scanner waits for its writer.
//  - When the refill finds no more input, yywrap() or the return of
//    yylex() follows, and host code runs: the gathered bytes go to yyout.
// Everywhere else the output keeps gathering. A refill from a regular file
// or from memory never waits, so such input leaves in full blocks.
//
// A read holds yyin's lock from looking at the stream's buffer to reading
// it. The output is never handed over under that lock: writing to yyout
// takes yyout's lock, and a host thread that holds yyout's lock while it
// reads yyin would then wait for the scanner, which waits for it. So a read
// that finds it may wait gives the lock up, the output is handed over with
// no lock held, and the read looks at the stream afresh. The scanner
// gathers nothing while it reads, so one hand-over per refill is enough.

// What one read got: a count of bytes, and what stopped it. INPUT ends the
// scan; WOULD_WAIT asks for the output to be handed over first.
enum class Stopped { DONE, INPUT, WOULD_WAIT };
struct ReadResult {
    int count;
    Stopped stopped;
};

// Comes before every read of `wanted` bytes from `in`: whether the output
// must be handed over first, because it has not been in this refill and
// the read may wait.
bool must_hand_over_first(std::FILE* in, std::size_t wanted, bool handed_over) {
    return !handed_over && yy_read_may_wait(in, wanted);
}

// A read that a signal interrupted before it got any byte fails with EINTR
// and sets the stream's error indicator, although nothing went wrong: the
// same read asked again goes on where it stopped. Clears the indicator in
// that case, so that a later end of input is not taken for a failure, and
// reports whether it did.
bool clear_interruption(std::FILE* in) {
    if (!ferror_unlocked(in) || errno != EINTR) return false;
    clearerr_unlocked(in);
    return true;
}

// Reads one line, or `limit` bytes of it, from a terminal into `dest`, so
// that each line is scanned as soon as its newline arrives. A line that
// arrives in pieces may wait after each of them.
ReadResult read_line(std::FILE* in, char* dest, int limit, bool handed_over) {
    int n = 0;
    while (n < limit) {
        if (must_hand_over_first(in, 1, handed_over)) return {n, Stopped::WOULD_WAIT};
        const int c = yy_next_byte(in);
        if (c == EOF) {
            if (ferror_unlocked(in)) return {n, Stopped::INPUT};
            break;
        }
        dest[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return {n, Stopped::DONE};
}

ReadResult read_block(std::FILE* in, char* dest, int limit, bool handed_over) {
    if (must_hand_over_first(in, static_cast<std::size_t>(limit), handed_over)) return {0, Stopped::WOULD_WAIT};
    for (;;) {
        errno = 0;
        // fread() keeps the bytes it got before an interruption, and counts them.
        const auto n = fread_unlocked(dest, 1, static_cast<std::size_t>(limit), in);
        if (clear_interruption(in) && n == 0) continue;
        if (n == 0 && ferror_unlocked(in)) return {0, Stopped::INPUT};
        return {static_cast<int>(n), Stopped::DONE};
    }
}

ReadResult read_available(std::FILE* in, char* dest, int limit, bool handed_over) {
    if (must_hand_over_first(in, 1, handed_over)) return {0, Stopped::WOULD_WAIT};
    const int n = yy_read_available(in, dest, limit);
    return n < 0 ? ReadResult{0, Stopped::INPUT} : ReadResult{n, Stopped::DONE};
}

ReadResult read_in_mode(std::FILE* in, char* dest, int limit, int mode, bool handed_over) {
    // glibc refuses byte reads on a stream that a host has made wide-
    // oriented (fgetwc(), fwide()) and reports end of input, and what it
    // has converted already is in no byte buffer: scanned on, the input
    // would vanish without a word.
    if (std::fwide(in, 0) > 0) return {0, Stopped::INPUT};
    if (mode == READ_AVAILABLE) return read_available(in, dest, limit, handed_over);
    return mode == READ_BLOCKS ? read_block(in, dest, limit, handed_over) : read_line(in, dest, limit, handed_over);
}

// Reads at most `limit` (at least 1) bytes from yyin into `dest` in the
// current buffer's read mode. Each look at the stream's buffer and the
// read it decides hold the stream's lock; a failure ends the scan, and the
// output is handed over, with no lock held.
int read_input(char* dest, int limit) {
    std::FILE* const in = yyin;
    const int mode = yy_current_buffer->yy_is_interactive;
    bool handed_over = false;
    int count = 0;
    for (;;) {
        flockfile(in);
        const ReadResult r = read_in_mode(in, dest + count, limit - count, mode, handed_over);
        funlockfile(in);
        count += r.count;
        if (r.stopped == Stopped::INPUT) yy_fatal_error("input in scanner failed");
        if (r.stopped == Stopped::DONE) return count;
        if (!yy_output_flush()) yy_output_failed();
        handed_over = true;
    }
}

// The largest capacity a store grows to. A refill leaves one byte of the
// capacity free, so the count of valid bytes stays below INT_MAX and the
// index of the second sentinel behind them is still an int.
constexpr yy_size_t CAPACITY_MAX = INT_MAX;

// The capacity a full owned store of capacity `size` (at most
// CAPACITY_MAX: no buffer is made larger) grows to; `size` itself when it
// cannot grow. Computed in 64 bits, so that no step wraps.
yy_size_t grown_capacity(yy_size_t size) {
    const std::uint64_t current = size;
    // Doubling keeps the number of reallocations for one long token
    // logarithmic; beyond 2^30 the doubled capacity would leave the int
    // range, and the store grows by an eighth instead. The capacity 0 of an
    // empty in-memory buffer restarted on a stream gets one byte to start.
    std::uint64_t grown = current <= CAPACITY_MAX / 2 ? 2 * current : current + current / 8;
    if (grown == 0) grown = 1;
    return static_cast<yy_size_t>(grown < CAPACITY_MAX ? grown : CAPACITY_MAX);
}

// Gives the current buffer room for at least one more byte behind its
// `kept` bytes, growing an owned store, and returns how many bytes fit.
int make_room(int kept) {
    YY_BUFFER_STATE b = yy_current_buffer;
    // -1 keeps a store from ever being filled to its capacity.
    auto room = [&] { return static_cast<std::int64_t>(b->yy_buf_size) - kept - 1; };
    while (room() <= 0) {
        const yy_size_t grown = b->yy_is_our_buffer ? grown_capacity(b->yy_buf_size) : b->yy_buf_size;
        if (grown == b->yy_buf_size) yy_fatal_error("fatal error - scanner input buffer overflow");

        const auto scan_offset = yy_c_buf_p - b->yy_ch_buf;
        // +2 for the sentinels; grown + 2 still fits yy_size_t.
        auto store = static_cast<char*>(yy_mem_realloc(b->yy_ch_buf, grown + 2));
        if (!store) yy_fatal_error("fatal error - scanner input buffer overflow");
        b->yy_ch_buf = store;
        b->yy_buf_size = grown;
        yy_c_buf_p = store + scan_offset;
    }
    // Below INT_MAX: the capacity never exceeds it.
    return static_cast<int>(room());
}

// The refill itself (refill.h), without the hand-over of output at its end.
int refill_current_buffer() {
    YY_BUFFER_STATE b = yy_current_buffer;
    char* const first_sentinel = b->yy_ch_buf + yy_n_chars;
    if (yy_c_buf_p > first_sentinel + 1) yy_fatal_error("fatal scanner internal error--end of buffer missed");

    if (!b->yy_fill_buffer) {
        // Buffers over memory are never refilled: what is left of the
        // token is all the text there is.
        if (yy_c_buf_p - yytext != 1) return REFILL_FINAL_TEXT;
        // Only the sentinel was consumed. Put the scan position back on it,
        // so that a later scan of this exhausted buffer, after a switch away
        // and back, meets the sentinel again instead of the byte behind it.
        yy_c_buf_p = first_sentinel;
        return REFILL_NO_INPUT;
    }

    // Keep the unfinished token: everything from yytext up to, not
    // including, the sentinel goes to the front of the store.
    const int number_to_move = static_cast<int>(yy_c_buf_p - yytext - 1);
    std::memmove(b->yy_ch_buf, yytext, static_cast<size_t>(number_to_move));

    if (b->yy_buffer_status == BUFFER_INPUT_ENDED || !yyin) {
        // The stream has ended once: do not ask it again. A buffer
        // restarted on no stream (yyin is null after a switch to an
        // in-memory buffer) has nothing to read either.
        yy_n_chars = 0;
    } else {
        int num_to_read = make_room(number_to_move);
        if (num_to_read > READ_CHUNK_MAX) num_to_read = READ_CHUNK_MAX;
        b = yy_current_buffer;
        yy_n_chars = read_input(b->yy_ch_buf + number_to_move, num_to_read);
    }

    int result = REFILL_MORE_TEXT;
    if (yy_n_chars == 0) {
        if (number_to_move == 0) {
            result = REFILL_NO_INPUT;
            yyrestart(yyin);
        } else {
            result = REFILL_FINAL_TEXT;
            b->yy_buffer_status = BUFFER_INPUT_ENDED;
        }
    }

    yy_n_chars += number_to_move;
    b->yy_ch_buf[yy_n_chars] = 0;
    b->yy_ch_buf[yy_n_chars + 1] = 0;
    // The record's count must be right if the driver next meets this
    // buffer while it is still fresh (character input may refill it then).
    b->yy_n_chars = yy_n_chars;

    yytext = b->yy_ch_buf;
    return result;
}

}  // namespace

int yy_get_next_buffer() {
    const int result = refill_current_buffer();
    if (result != REFILL_MORE_TEXT && !yy_output_hand_over()) yy_output_failed();
    return result;
}

}  // namespace br2nl
