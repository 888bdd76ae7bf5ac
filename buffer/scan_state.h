// The scanner-wide state shared by the driver and the buffer operations.
//
// There is one scanner per process. While a buffer is current, yy_c_buf_p
// and yy_n_chars hold its live scan position and count of valid bytes; the
// record keeps a saved copy that is refreshed when the scanner switches
// away from it. Everything here is private: it has C++ linkage inside
// namespace br2nl and never enters a host's symbol space.
#ifndef BR2NL_BUFFER_SCAN_STATE_H
#define BR2NL_BUFFER_SCAN_STATE_H

#include "br2nl.h"

namespace br2nl {

// Buffer statuses (yy_buffer_state::yy_buffer_status).
inline constexpr int BUFFER_FRESH = 0;        // created or emptied; not yet scanned to its end
inline constexpr int BUFFER_IN_USE = 1;       // the driver has reached its end at least once
inline constexpr int BUFFER_INPUT_ENDED = 2;  // its stream ended while kept text remained

// How a stream buffer is refilled (yy_buffer_state::yy_is_interactive). A
// host may store any value there; other non-zero values read lines.
inline constexpr int READ_BLOCKS = 0;     // wait for a whole block or the end of input
inline constexpr int READ_LINES = 1;      // a terminal: up to the next newline
inline constexpr int READ_AVAILABLE = 2;  // what has arrived (yy_set_partial_reads())

// The capacity of a buffer the scanner creates for a stream by itself.
inline constexpr int DEFAULT_BUFFER_SIZE = 16384;

extern YY_BUFFER_STATE yy_current_buffer;  // null: no buffer is current
extern char* yy_c_buf_p;                   // scan position; between tokens it holds the NUL ending yytext
extern char yy_hold_char;                  // the byte that NUL displaced
extern int yy_n_chars;                     // valid bytes in the current store
extern int yy_init;                        // 1 until yylex() has initialised the scanner
extern int yy_start;                       // the start state; 1 once yylex() has run
extern int yy_did_buffer_switch_on_eof;    // set by every switch, cleared before yywrap()

}  // namespace br2nl

#endif
