// The driver: yylex() and the rule actions.
#include <cstdio>

#include "runtime/fatal.h"
#include "runtime/output.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"
#include "scanner/automaton.h"
#include "block_paths/blocks.h"
#include "scanner/driver.h"

using namespace br2nl;

// How a token is found.
//
// In the simple model the automaton is a table next[state][byte]: start in
// state 1, step s = next[s][*p++] until no longer match is possible, and
// take the longest prefix that ended in an accepting state. The match loop
// below (step) is that model with three refinements:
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
// The token protocol: after a token is set up, yytext points at it inside
// the store, yy_c_buf_p points directly behind it, and the byte there has
// been saved in yy_hold_char and replaced by a NUL. Everything that resumes
// scanning or touches the byte at yy_c_buf_p first writes yy_hold_char
// back.
//
// Most text never reaches the automaton: yylex() first lets the block path
// (block_paths/kernel.h) copy everything that the bytes alone decide, and the
// automaton matches what is left, the NULs and a tag the sentinel may cut.
int yylex() {
    yy_prepare_scan();
    for (;;) {
        yy_copy_decided_text();
        const int act = yy_next_action();
        if (act == ACTION_END_OF_FILE) return 0;
        yy_run_action(act);
    }
}

namespace br2nl {
namespace {

void gather(const char* text, std::size_t len) {
    if (!yy_output_bytes(text, len)) yy_output_failed();
}

struct Stop {
    yy_state_type state;
    char* cp;  // behind the last byte consumed
};

// The match loop: steps from `state` at `cp` until the automaton stops.
Stop step(yy_state_type state, char* cp) {
    do {
        const YY_CHAR yy_c = yy_class_of(static_cast<unsigned char>(*cp));
        yy_record_if_accepting(state, cp);
        state = yy_transition(state, yy_c);
        ++cp;
    } while (yy_base[static_cast<std::size_t>(state)] != JAM_BASE);
    return {state, cp};
}

// Chooses the longest accepted prefix of the match that began at `yy_bp`
// and stopped as `stop` says, sets it up as the token, and returns its
// action.
int set_up_token(char* yy_bp, Stop stop) {
    int yy_act = yy_accept[static_cast<std::size_t>(stop.state)];
    if (yy_act == 0) {
        stop.cp = yy_last_accepting_cpos;
        yy_act = yy_accept[static_cast<std::size_t>(yy_last_accepting_state)];
    }
    yytext = yy_bp;
    yyleng = static_cast<int>(stop.cp - yy_bp);
    yy_hold_char = *stop.cp;
    *stop.cp = 0;
    yy_c_buf_p = stop.cp;
    return yy_act;
}

// Re-runs the automaton over the token's bytes from yytext up to `end`,
// after a refill moved them or up to a NUL of the data, and puts the scan
// position at `end`. Returns the state they lead to.
yy_state_type rerun_token(char* end) {
    yy_c_buf_p = end;
    return yy_get_previous_state();
}

int match_token() {
    char* const yy_bp = yy_c_buf_p;
    *yy_bp = yy_hold_char;
    return set_up_token(yy_bp, step(yy_start, yy_bp));
}

// The end-of-buffer action: the match ended on a NUL. Returns the action of
// the token that follows from it.
int end_of_buffer() {
    // The bytes of the token in front of the NUL that ended the match.
    const int yy_amount_of_matched_text = yyleng - 1;
    *yy_c_buf_p = yy_hold_char;

    YY_BUFFER_STATE b = yy_current_buffer;
    if (b->yy_buffer_status == BUFFER_FRESH) {
        // The one place a buffer leaves BUFFER_FRESH: it takes over its
        // count and whatever stream yyin holds now.
        yy_n_chars = b->yy_n_chars;
        b->yy_input_file = yyin;
        b->yy_buffer_status = BUFFER_IN_USE;
    }

    if (yy_c_buf_p <= b->yy_ch_buf + yy_n_chars) {
        // A NUL byte of the data: it is stepped over as an ordinary byte.
        const yy_state_type before_nul = rerun_token(yytext + yy_amount_of_matched_text);
        const yy_state_type after_nul = yy_try_NUL_trans(before_nul);
        if (after_nul) return set_up_token(yytext, step(after_nul, ++yy_c_buf_p));
        return set_up_token(yytext, {before_nul, yy_c_buf_p});
    }

    const int refill = yy_get_next_buffer();
    if (refill == REFILL_MORE_TEXT && yy_amount_of_matched_text == 0) {
        // Nothing was in progress: the new text is scanned as any text
        // is, the block path first, so that a NUL of the data at its end
        // is copied like one anywhere else, not kept for the next refill.
        yy_c_buf_p = yytext;
        yy_hold_char = *yy_c_buf_p;
        return ACTION_NEW_TEXT;
    }
    if (refill == REFILL_MORE_TEXT) {
        // The token in progress goes on over the new bytes.
        const yy_state_type kept = rerun_token(yytext + yy_amount_of_matched_text);
        return set_up_token(yytext, step(kept, yy_c_buf_p));
    }
    if (refill == REFILL_FINAL_TEXT) {
        // The input has ended behind kept text: its longest accepted
        // prefix is the next token.
        const yy_state_type kept = rerun_token(yy_current_buffer->yy_ch_buf + yy_n_chars);
        return set_up_token(yytext, {kept, yy_c_buf_p});
    }

    yy_did_buffer_switch_on_eof = 0;
    if (yywrap()) {
        yy_c_buf_p = yytext;
        return (yy_start - 1) / 2 + ACTION_END_OF_FILE;
    }
    // The hook arranged more input: a new yyin, or another buffer made
    // current, which resumes where it stopped.
    if (!yy_did_buffer_switch_on_eof) yyrestart(yyin);
    return match_token();
}

}  // namespace

void yy_prepare_scan() {
    // At every call: a host may set yyout to null between scans.
    yy_default_output();
    if (!yy_init && yy_current_buffer) return;
    // Again after the host deleted the current buffer.
    yy_init = 0;
    if (!yy_start) yy_start = 1;
    if (!yyin) yyin = stdin;
    if (!yy_current_buffer) yy_current_buffer = yy_create_buffer(yyin, DEFAULT_BUFFER_SIZE);
    yy_load_buffer_state();
}

// The block path's room before each copy fits behind a full block of
// output, so that a block is handed over whole as soon as the copies
// fill it (output.h).
static_assert(2 * BLOCK_SIZE_MAX <= OUTPUT_SLACK);

void yy_copy_decided_text() {
    char* in = yy_c_buf_p;
    *in = yy_hold_char;
    char* const text_end = yy_current_buffer->yy_ch_buf + yy_n_chars;
    while (in < text_end) {
        if (yy_output_room() < 2 * BLOCK_SIZE_MAX && !yy_output_hand_over_block()) yy_output_failed();
        const std::size_t room = yy_output_room();
        const char* const limit = static_cast<std::size_t>(text_end - in) > room ? in + room : text_end;
        const Copied copied = yy_block_copiers_in_use().copy(in, limit, text_end, yy_out_pos);
        in = copied.in;
        yy_out_pos = copied.out;
        // Stopped short of the limit: at what only the automaton can match.
        if (in < limit) break;
    }
    yy_c_buf_p = in;
    yy_hold_char = *in;
}

int yy_next_action() {
    int yy_act = match_token();
    while (yy_act == ACTION_END_OF_BUFFER) yy_act = end_of_buffer();
    return yy_act;
}

void yy_run_action(int act) {
    switch (act) {
    case ACTION_NEW_TEXT:
        return;
    case ACTION_TAG:
        gather("\n", 1);
        return;
    case ACTION_ANY_BYTE:
    case ACTION_FALLBACK:
        gather(yytext, static_cast<std::size_t>(yyleng));
        return;
    default:
        yy_fatal_error("fatal scanner internal error--no action found");
    }
}

}  // namespace br2nl
