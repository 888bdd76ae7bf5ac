// The refill of the current buffer, shared by the driver and by character
// input.
#ifndef BR2NL_BUFFER_REFILL_H
#define BR2NL_BUFFER_REFILL_H

namespace br2nl {

// Refill results.
inline constexpr int REFILL_MORE_TEXT = 0;   // new bytes follow the kept text
inline constexpr int REFILL_NO_INPUT = 1;    // no new bytes and no kept text
inline constexpr int REFILL_FINAL_TEXT = 2;  // no new bytes, but kept text remains

// The most bytes one refill requests from the stream, however much room
// the store has.
inline constexpr int READ_CHUNK_MAX = 8192;

// Moves the unfinished token, which begins at yytext, to the front of the
// store, grows an owned store that has no room left, and reads at most
// READ_CHUNK_MAX bytes from yyin (one line from a terminal, what has
// arrived with partial reads).
//
// Expects a current buffer and yy_c_buf_p one byte past the first
// sentinel. Afterwards yytext is at the start of the store, followed by the
// kept text, the new bytes and two sentinels; yy_n_chars counts the kept
// and the new bytes. yy_c_buf_p moves only with the store; the caller
// repositions it. Exceptions: a buffer that is never refilled is left as
// it is, but for the scan position, which goes back onto the first
// sentinel when its text is exhausted; and REFILL_NO_INPUT from a stream
// restarts the buffer on yyin.
//
// The gathered output goes to yyout, and yyout is flushed, before a read
// that may wait; it goes to yyout with any result but REFILL_MORE_TEXT,
// after which yywrap() or the return of yylex() may follow (refill.cpp).
int yy_get_next_buffer();

}  // namespace br2nl

#endif
