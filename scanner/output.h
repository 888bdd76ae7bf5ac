// The scanner's output, gathered and handed to yyout in large blocks.
//
// Every rule action and the block path append their bytes here instead of
// writing to yyout, so that a stream sees one write per block of output,
// not one per token. What a host can observe stays as if each token were
// written at once: the gathered bytes are handed to yyout
//  - before every refill (refill.cpp), so that a terminal shows each
//    line's output before the next line is read, and a reader of a pipe
//    gets what was scanned before the scanner waits for more input;
//  - before yywrap() is called and before yylex() returns, both of which
//    only ever follow a refill;
//  - before a fatal exit (fatal.cpp);
//  - whenever the buffer is full.
// A stream's own write function must therefore not call back into the
// scanner: it runs in the middle of a block, not at a token.
#ifndef BR2NL_SCANNER_OUTPUT_H
#define BR2NL_SCANNER_OUTPUT_H

#include <cstddef>
#include <cstring>

namespace br2nl {

// As large as a Linux pipe and as the filter's buffer on standard output,
// so that one gathered block goes out in one write.
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;

extern char yy_out_buf[OUTPUT_BUFFER_SIZE];
// End of the gathered bytes: [yy_out_buf, yy_out_pos) are not yet on yyout.
extern char* yy_out_pos;

// Hands the gathered bytes to yyout and empties the buffer. A failed write
// is fatal, "output in scanner failed".
void yy_output_flush();

// Like yy_output_flush(), on the way to a fatal exit: a failed write is
// not reported, since the exit's own message is the one that counts.
void yy_output_flush_at_exit();

// Room left for gathering, in bytes.
inline std::size_t yy_output_room() { return static_cast<std::size_t>(yy_out_buf + OUTPUT_BUFFER_SIZE - yy_out_pos); }

// Gathers the `len` bytes at `text`: a token of a rule, at most a few
// bytes, never more than OUTPUT_BUFFER_SIZE.
inline void yy_output_bytes(const char* text, std::size_t len) {
    if (len > yy_output_room()) yy_output_flush();
    std::memcpy(yy_out_pos, text, len);
    yy_out_pos += len;
}

}  // namespace br2nl

#endif
