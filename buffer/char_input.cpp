#include "buffer/char_input.h"

#include <cstring>

#include "runtime/fatal.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"

namespace br2nl {

int input() {
    if (!yy_current_buffer) yy_fatal_error("no current buffer in input()");

    *yy_c_buf_p = yy_hold_char;

    // A NUL before the first sentinel is a byte of the data.
    if (*yy_c_buf_p == 0 && yy_c_buf_p >= yy_current_buffer->yy_ch_buf + yy_n_chars) {
        const int offset = static_cast<int>(yy_c_buf_p - yytext);
        ++yy_c_buf_p;  // past the sentinel, where the refill expects it
        switch (yy_get_next_buffer()) {
        case REFILL_MORE_TEXT:
            // The token and the bytes taken after it were kept; go on with
            // the first new byte.
            yy_c_buf_p = yytext + offset;
            break;

        case REFILL_FINAL_TEXT:
            // Input has ended behind text the driver will never match
            // again: drop it.
            yyrestart(yyin);
            [[fallthrough]];

        case REFILL_NO_INPUT:
            if (yywrap()) return -1;
            if (!yy_did_buffer_switch_on_eof) yyrestart(yyin);
            return input();
        }
    }

    const int c = static_cast<unsigned char>(*yy_c_buf_p);
    // The byte taken is gone from the store. Right after a match it sat
    // where yytext's terminator was, so yytext stays terminated.
    *yy_c_buf_p = 0;
    yy_hold_char = *++yy_c_buf_p;
    return c;
}

void yyunput(int c, char* yy_bp) {
    if (!yy_current_buffer) yy_fatal_error("no current buffer in yyunput()");

    YY_BUFFER_STATE b = yy_current_buffer;
    char* yy_cp = yy_c_buf_p;
    *yy_cp = yy_hold_char;

    // Fewer than 2 bytes below the scan position: move the text and its
    // two sentinels to the top of the store, so that the free room lies
    // below them. The free room is all a shift can gain: if the scan
    // position would still lie fewer than 2 bytes from the start, the
    // push-back cannot fit, and nothing is moved.
    if (yy_cp < b->yy_ch_buf + 2) {
        const size_t free_room = b->yy_buf_size - static_cast<yy_size_t>(yy_n_chars);
        if (static_cast<size_t>(yy_cp - b->yy_ch_buf) + free_room < 2) yy_fatal_error("scanner push-back overflow");

        // In size_t: the count and its sentinels may exceed INT_MAX.
        const size_t number_to_move = static_cast<size_t>(yy_n_chars) + 2;
        std::memmove(b->yy_ch_buf + free_room, b->yy_ch_buf, number_to_move);
        yy_cp += free_room;
        yy_bp += free_room;
        // Everything below the moved text now counts as valid: it lies
        // before the scan position and is never scanned again.
        yy_n_chars = b->yy_n_chars = static_cast<int>(b->yy_buf_size);
    }

    *--yy_cp = static_cast<char>(c);

    yytext = yy_bp;
    yy_hold_char = *yy_cp;
    yy_c_buf_p = yy_cp;
}

}  // namespace br2nl
