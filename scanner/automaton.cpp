/*
 * Replays a token's bytes from yy_start, or steps once over a NUL, recording an accepting state
 * before each transition.
 */
#include "scanner/automaton.h"

#include "buffer/scan_state.h"

namespace br2nl {

yy_state_type yy_last_accepting_state = 0;
char* yy_last_accepting_cpos = nullptr;

yy_state_type yy_get_previous_state() {
    yy_state_type s = yy_start;
    for (char* p = yytext; p < yy_c_buf_p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const YY_CHAR c = byte ? yy_class_of(byte) : NUL_CLASS;
        yy_record_if_accepting(s, p);
        s = yy_transition(s, c);
    }
    // This last state is not yet recorded: the step over the byte at yy_c_buf_p does that, as in
    // yy_try_NUL_trans().
    return s;
}

yy_state_type yy_try_NUL_trans(yy_state_type yy_current_state) {
    yy_record_if_accepting(yy_current_state, yy_c_buf_p);
    const yy_state_type next = yy_transition(yy_current_state, NUL_CLASS);
    return next == JAM_STATE ? 0 : next;
}

}  // namespace br2nl
