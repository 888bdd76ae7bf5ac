// The driver: yylex() and the rule actions.
#include <cstdio>

#include "buffer/fatal.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"
#include "scanner/automaton.h"
#include "scanner/byte_runs.h"
#include "scanner/lookahead.h"
#include "scanner/output.h"

using namespace br2nl;

namespace {

// Applies the defaults a host has not set and loads the current buffer,
// creating a stream buffer on yyin when none is current: on the first
// call, and again after the host deleted the current buffer.
void initialise() {
    yy_init = 0;
    if (!yy_start) yy_start = 1;
    if (!yyin) yyin = stdin;
    if (!yyout) yyout = stdout;
    if (!yy_current_buffer) yy_current_buffer = yy_create_buffer(yyin, DEFAULT_BUFFER_SIZE);
    yy_load_buffer_state();
}

}  // namespace

// How a token is found.
//
// In the simple model the automaton is a table next[state][byte]: start in
// state 1, step s = next[s][*p++] until no longer match is possible, and
// take the longest prefix that ended in an accepting state. The loop below
// is that model with three refinements:
//
//  - Bytes are first mapped to one of 9 classes, and the transitions are
//    packed with default chains (tables.h); yy_transition() hides both.
//  - The loop never compares its position with the end of the text. Every
//    buffer ends in two NUL sentinels; NUL is the only byte of class 0, and
//    after consuming a class-0 byte the automaton reads exactly one more
//    byte and stops. A match that ends on a NUL is the end-of-buffer
//    action, which tells a NUL of the data from the first sentinel by its
//    address and refills the buffer for the latter.
//  - The loop stops on entering a state whose base is JAM_BASE: a byte that
//    cannot begin a tag or a whole tag is taken without reading the byte
//    behind it. Only text that begins like a tag reads on, and then backs
//    up to the last accepting state it passed.
//
// Four more make the loop fast on ordinary text, without changing what it
// matches or writes:
//
//  - Most bytes are whole tokens of the any-byte rule by themselves, and
//    so is a '<' that the byte behind it jams (byte_runs.h, both sets
//    derived from the tables). Before a match, the run of such tokens at
//    the scan position is skipped in one search, 16 bytes at a time or
//    with strchrnul(); the automaton then starts on the first byte that may
//    begin a longer token: a '<' before 'b', 'B' or a NUL, or a NUL. The
//    search reads no further than the second sentinel, and a NUL of the
//    data still ends in the end-of-buffer action.
//  - The any-byte rule's tokens, skipped runs included, lie back to back in
//    the store, so they are written in batches (output.h): the pending
//    range is written before the tag's newline, before every refill and
//    before a fatal exit, so the output keeps the order of the input.
//  - A match that begins at a '<' with three bytes other than NUL behind
//    it is decided by their classes; a table that the compiler makes by
//    running this loop over every combination gives its end state and
//    length without stepping (lookahead.h).
//  - A token of the any-byte rule is added to the pending range straight
//    after its match, without the token protocol below: its action runs no
//    host code, so nothing can see yytext before the next match, and the
//    byte behind it is never replaced.
//
// The token protocol: after a token is set up, yytext points at it inside
// the store, yy_c_buf_p points directly behind it, and the byte there has
// been saved in yy_hold_char and replaced by a NUL. Everything that resumes
// scanning or touches the byte at yy_c_buf_p first writes yy_hold_char
// back. Every token that reaches the dispatch below is set up this way.
int yylex() {
    yy_state_type yy_current_state;
    char* yy_cp;
    char* yy_bp;
    int yy_act;

    if (yy_init || !yy_current_buffer) initialise();

    for (;;) {
        yy_cp = yy_c_buf_p;
        *yy_cp = yy_hold_char;

    next_token:
        // The first sentinel lies behind the yy_n_chars valid bytes.
        char* const yy_run_end = yy_end_of_run(yy_cp, yy_current_buffer->yy_ch_buf + yy_n_chars);
        yy_pending_append(yy_cp, static_cast<std::size_t>(yy_run_end - yy_cp));
        yy_cp = yy_run_end;

        yy_bp = yy_cp;
        if (const MatchOutcome known = yy_match_at_stop(yy_cp); known.length != 0) {
            yy_cp += known.length;
            yy_current_state = known.state;
            goto find_action;
        }
        yy_current_state = yy_start;

    match:
        do {
            const YY_CHAR yy_c = yy_class_of(static_cast<unsigned char>(*yy_cp));
            yy_record_if_accepting(yy_current_state, yy_cp);
            yy_current_state = yy_transition(yy_current_state, yy_c);
            ++yy_cp;
        } while (yy_base[static_cast<std::size_t>(yy_current_state)] != JAM_BASE);

    find_action:
        yy_act = yy_accept[static_cast<std::size_t>(yy_current_state)];
        if (yy_act == 0) {
            yy_cp = yy_last_accepting_cpos;
            yy_current_state = yy_last_accepting_state;
            yy_act = yy_accept[static_cast<std::size_t>(yy_current_state)];
        }
        if (yy_act == ACTION_ANY_BYTE) {
            // Its action only adds it to the pending output, and no host
            // code runs before the next match: the token need not be made
            // visible, and the byte behind it stays in place.
            yy_pending_append(yy_bp, static_cast<std::size_t>(yy_cp - yy_bp));
            goto next_token;
        }

        yytext = yy_bp;
        yyleng = static_cast<int>(yy_cp - yy_bp);
        yy_hold_char = *yy_cp;
        *yy_cp = 0;
        yy_c_buf_p = yy_cp;

    dispatch:
        switch (yy_act) {
        case 0:  // no accepting state: back up (unreachable with these tables)
            *yy_cp = yy_hold_char;
            yy_cp = yy_last_accepting_cpos;
            yy_current_state = yy_last_accepting_state;
            goto find_action;

        case ACTION_TAG:
            // The newline stays a write of its own: a stream may run host
            // code at it, which must find all output before it written.
            // Locked, as in yy_pending_write().
            yy_pending_write();
            std::putc('\n', yyout);
            break;

        case ACTION_FALLBACK:
            yy_pending_append(yytext, static_cast<std::size_t>(yyleng));
            break;

        case ACTION_END_OF_BUFFER: {
            // The bytes of the token in front of the NUL that ended the match.
            const int yy_amount_of_matched_text = static_cast<int>(yy_cp - yytext) - 1;
            *yy_cp = yy_hold_char;

            YY_BUFFER_STATE b = yy_current_buffer;
            if (b->yy_buffer_status == BUFFER_FRESH) {
                // The one place a buffer leaves BUFFER_FRESH: it takes over
                // its count and whatever stream yyin holds now.
                yy_n_chars = b->yy_n_chars;
                b->yy_input_file = yyin;
                b->yy_buffer_status = BUFFER_IN_USE;
            }

            if (yy_c_buf_p <= b->yy_ch_buf + yy_n_chars) {
                // A NUL byte of the data: re-run the token up to it, then
                // step over it as an ordinary byte.
                yy_c_buf_p = yytext + yy_amount_of_matched_text;
                yy_current_state = yy_get_previous_state();
                const yy_state_type yy_next_state = yy_try_NUL_trans(yy_current_state);
                yy_bp = yytext;
                if (yy_next_state) {
                    yy_cp = ++yy_c_buf_p;
                    yy_current_state = yy_next_state;
                    goto match;
                }
                yy_cp = yy_c_buf_p;
                goto find_action;
            }

            // The refill moves the text, and yywrap() or the return may
            // follow it: nothing may be pending past this point.
            yy_pending_write();
            switch (yy_get_next_buffer()) {
            case REFILL_MORE_TEXT:
                // The token in progress goes on over the new bytes.
                yy_c_buf_p = yytext + yy_amount_of_matched_text;
                yy_current_state = yy_get_previous_state();
                yy_cp = yy_c_buf_p;
                yy_bp = yytext;
                goto match;

            case REFILL_NO_INPUT:
                yy_did_buffer_switch_on_eof = 0;
                if (yywrap()) {
                    yy_c_buf_p = yytext;
                    yy_act = (yy_start - 1) / 2 + ACTION_END_OF_FILE;
                    goto dispatch;
                }
                // The hook arranged more input: a new yyin, or another
                // buffer made current, which resumes where it stopped.
                if (!yy_did_buffer_switch_on_eof) yyrestart(yyin);
                break;

            case REFILL_FINAL_TEXT:
                // The input has ended behind kept text: its longest accepted
                // prefix is the next token.
                yy_c_buf_p = yy_current_buffer->yy_ch_buf + yy_n_chars;
                yy_current_state = yy_get_previous_state();
                yy_cp = yy_c_buf_p;
                yy_bp = yytext;
                goto find_action;
            }
            break;
        }

        case ACTION_END_OF_FILE:
            return 0;

        default:
            yy_pending_write();
            yy_fatal_error("fatal scanner internal error--no action found");
        }
    }
}
