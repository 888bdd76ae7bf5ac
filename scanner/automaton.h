// Running the automaton off the match loop: re-running a token's text, and
// stepping over a NUL byte of the data.
#ifndef BR2NL_SCANNER_AUTOMATON_H
#define BR2NL_SCANNER_AUTOMATON_H

#include "scanner/tables.h"

namespace br2nl {

// The backing-up record: the last accepting state of the current match,
// and the position directly behind the text it accepts. Written only while
// the automaton steps; meaningful only for the match that wrote it.
extern yy_state_type yy_last_accepting_state;
extern char* yy_last_accepting_cpos;

// Records state s at position p if s accepts. Called before the byte at p
// is consumed, so p is the end of the text that s accepts.
inline void yy_record_if_accepting(yy_state_type s, char* p) {
    if (yy_accept[static_cast<std::size_t>(s)] != 0) {
        yy_last_accepting_state = s;
        yy_last_accepting_cpos = p;
    }
}

// The state reached from yy_start over the bytes from yytext up to, not
// including, yy_c_buf_p, keeping the backing-up record on the way. A NUL
// byte takes NUL_CLASS here, as it did when it was matched as data.
yy_state_type yy_get_previous_state();

// The state reached from `yy_current_state` on the NUL byte of the data at
// yy_c_buf_p, or 0 when that NUL jams.
yy_state_type yy_try_NUL_trans(yy_state_type yy_current_state);

}  // namespace br2nl

#endif
