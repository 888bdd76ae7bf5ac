// The any-byte rule's output, written in batches.
//
// The any-byte rule copies its token to yyout unchanged, and consecutive
// tokens lie back to back in the store. So instead of one write per token,
// the driver appends each one to a pending range of the store and writes
// the whole range with one call when something else has to happen first.
//
// The invariant: the pending range holds, unchanged and in order, the
// any-byte tokens matched since the last write to yyout, and it is empty
// (written out) whenever
//  - anything else is written to yyout (the tag rule's newline), so the
//    output keeps the order of the input;
//  - the store may change or move (every refill, which also precedes
//    yywrap() and the return from yylex(), and lets a terminal see a
//    line's output before the next line is read);
//  - host code may run: at every write to yyout (a stream may run code of
//    its own), in yywrap(), after yylex() returns, at a fatal exit.
// A host therefore never finds output held back, and nothing it does to
// the buffers can change bytes that are still to be written.
#ifndef BR2NL_SCANNER_OUTPUT_H
#define BR2NL_SCANNER_OUTPUT_H

#include <cstddef>

namespace br2nl {

// The pending range [yy_pending_begin, yy_pending_end) of the current
// store; empty when the two are equal.
extern char* yy_pending_begin;
extern char* yy_pending_end;

// Writes the pending range to yyout with one call and empties it.
void yy_pending_write();

// Adds the `len` bytes at `text` to the pending output. Text that does
// not continue the range directly starts a new one, after the old one has
// been written.
inline void yy_pending_append(char* text, std::size_t len) {
    if (text != yy_pending_end) {
        yy_pending_write();
        yy_pending_begin = text;
    }
    yy_pending_end = text + len;
}

}  // namespace br2nl

#endif
