// The scanner's output, gathered here and handed to yyout in large blocks.
//
// Every rule action and the block path append their bytes here instead of
// writing to yyout, so that a stream sees one write per block of output,
// not one per token. What a host can observe stays as if each token were
// written at once, because the gathered bytes are handed to yyout
//  - whenever the buffer is full (here);
//  - before a read of the input that may wait, when yyout's own buffer is
//    flushed too, so that output never waits for input that has not
//    arrived; before yywrap() and before yylex() returns (refill.cpp);
//  - before a fatal exit (fatal.cpp).
// A stream's own write function must therefore not call back into the
// scanner: it runs in the middle of a block, not at a token.
//
// Nothing here ends the process: a failed write is reported to the caller,
// which decides how to fail.
#ifndef BR2NL_RUNTIME_OUTPUT_H
#define BR2NL_RUNTIME_OUTPUT_H

#include <cstddef>
#include <cstring>

namespace br2nl {

// The block a full buffer hands over. As large as the filter's reads of
// its input (filter.cpp), so that the output of a large file leaves in
// about as many writes as the input came in reads: each write costs a
// system call, which half the size doubles. An unbuffered yyout, as the
// filter's standard output is, writes each block straight from here,
// without a copy into a stdio buffer.
//
// A full buffer hands over exactly this many bytes, never a few less, and
// keeps what it gathered past them for the next block: a file written
// from its start then receives every block at a multiple of 128 KiB.
// Linux keeps such a file's cache in pieces (folios) as large as the
// writes and as aligned as their offsets; one byte off, each block took
// six pieces from 4 KiB to 64 KiB where it took one, and the filter spent
// a fifth more time in the kernel (bench/README.md).
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 17;

// Room behind a full block for what is gathered before it is handed over:
// the block path asks for 2 * 64 bytes before each copy (lexer.cpp), a
// rule's token for a few.
inline constexpr std::size_t OUTPUT_SLACK = 128;

// The store: a full block, OUTPUT_SLACK, and bytes behind them that are
// never written. glibc's fwrite() to a stream of fopencookie() whose write
// function fails with -1 takes the -1 for a count and goes on to copy one
// byte more than it was given from behind the whole blocks it tried to
// write: from within the gathered bytes to up to their length again past
// them. The bytes behind keep that read inside this array. Untouched, they
// take no memory.
inline constexpr std::size_t OUTPUT_STORE_SIZE = 2 * (OUTPUT_BUFFER_SIZE + OUTPUT_SLACK) + 1;
extern char yy_out_buf[OUTPUT_STORE_SIZE];
// End of the gathered bytes: [yy_out_buf, yy_out_pos) are not yet on yyout.
extern char* yy_out_pos;

// Makes yyout standard output when the host has left it null. Every
// yylex() call applies it, and so does every hand-over, since yywrap() may
// set yyout while a scan goes on.
void yy_default_output();

// Hands the gathered bytes to yyout and empties the buffer. Returns false
// when the write fails or yyout's error indicator is set: bytes may then
// be lost, and the output cannot go on.
[[nodiscard]] bool yy_output_hand_over();

// Makes room when the buffer is full: hands over a whole block, and keeps
// the bytes gathered past it; or, with no whole block gathered, all of
// them. Returns false as yy_output_hand_over() does.
[[nodiscard]] bool yy_output_hand_over_block();

// yy_output_hand_over(), and then yyout's own buffer is flushed, so that
// everything scanned has left the process.
[[nodiscard]] bool yy_output_flush();

// Hands the gathered bytes to yyout on the way to a fatal exit, without
// checking the write: the exit's own message is the one that counts.
void yy_output_hand_over_at_exit();

// Ends the scan because the gathered output could not be handed over:
// "output in scanner failed", as a fatal error.
[[noreturn]] void yy_output_failed();

// Room left for gathering, in bytes.
inline std::size_t yy_output_room() {
    return static_cast<std::size_t>(yy_out_buf + OUTPUT_BUFFER_SIZE + OUTPUT_SLACK - yy_out_pos);
}

// Gathers the `len` bytes at `text`: a token of a rule, at most a few
// bytes, never more than OUTPUT_BUFFER_SIZE. Returns false when a full
// buffer could not be handed over.
[[nodiscard]] inline bool yy_output_bytes(const char* text, std::size_t len) {
    if (len > yy_output_room() && !yy_output_hand_over_block()) return false;
    std::memcpy(yy_out_pos, text, len);
    yy_out_pos += len;
    return true;
}

}  // namespace br2nl

#endif
