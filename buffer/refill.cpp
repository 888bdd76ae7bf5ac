#include "refill.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fatal.h"
#include "memory.h"
#include "partial_read.h"
#include "scan_state.h"
#include "scanner/output.h"

namespace br2nl {
namespace {

// Everything scanned so far goes to yyout before the input is read again,
// whoever asks for the refill: a terminal shows each line's output before
// the next line is read, and yywrap() and the return from yylex() only
// ever follow a refill. A failed write is as unrecoverable as a failed
// read; checking the stream's error indicator once per refill costs
// nothing per byte and stops even an endless input soon after the first
// write fails.
void hand_over_output() {
    yy_output_flush();
    if (yyout && std::ferror(yyout)) yy_fatal_error("output in scanner failed");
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

// A read that a signal interrupted before it got any byte fails with EINTR
// and sets the stream's error indicator, although nothing went wrong: the
// same read asked again goes on where it stopped. Clears the indicator in
// that case, so that a later end of input is not taken for a failure, and
// reports whether it did.
bool clear_interruption(std::FILE* stream) {
    if (!std::ferror(stream) || errno != EINTR) return false;
    std::clearerr(stream);
    return true;
}

// Reads one line, or `limit` bytes of it, from a terminal into `dest`, so
// that each line is scanned as soon as its newline arrives.
int read_line(char* dest, int limit) {
    int n = 0;
    while (n < limit) {
        errno = 0;
        const int c = std::getc(yyin);
        if (c == EOF) {
            if (clear_interruption(yyin)) continue;
            if (std::ferror(yyin)) yy_fatal_error("input in scanner failed");
            break;
        }
        dest[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return n;
}

int read_block(char* dest, int limit) {
    for (;;) {
        errno = 0;
        // fread() keeps the bytes it got before an interruption, and counts them.
        const auto n = std::fread(dest, 1, static_cast<size_t>(limit), yyin);
        if (clear_interruption(yyin) && n == 0) continue;
        if (n == 0 && std::ferror(yyin)) yy_fatal_error("input in scanner failed");
        return static_cast<int>(n);
    }
}

}  // namespace

int yy_get_next_buffer() {
    hand_over_output();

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
        char* dest = b->yy_ch_buf + number_to_move;
        if (b->yy_is_interactive == READ_AVAILABLE)
            yy_n_chars = yy_read_available(dest, num_to_read);
        else
            yy_n_chars = b->yy_is_interactive ? read_line(dest, num_to_read) : read_block(dest, num_to_read);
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

}  // namespace br2nl
