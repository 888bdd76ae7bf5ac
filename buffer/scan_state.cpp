/*
 * Defines the scanner's process-wide state, which starts with no buffer current.
 */
#include "buffer/scan_state.h"

FILE* yyin = nullptr;
FILE* yyout = nullptr;
char* yytext = nullptr;
int yyleng = 0;

namespace br2nl {

YY_BUFFER_STATE yy_current_buffer = nullptr;
// Points into the current store, so growing that store must rebase it.
char* yy_c_buf_p = nullptr;
char yy_hold_char = 0;
int yy_n_chars = 0;
int yy_init = 1;
int yy_start = 0;
int yy_did_buffer_switch_on_eof = 0;

}  // namespace br2nl
