// Refills that take what has arrived instead of waiting for a whole block.
#ifndef BR2NL_BUFFER_PARTIAL_READ_H
#define BR2NL_BUFFER_PARTIAL_READ_H

#include <cstdio>

namespace br2nl {

// Whether `stream` delivers its bytes as a writer sends them, so that a
// block read could wait while bytes are already there: a pipe, a FIFO, a
// socket or a character device that is not a terminal. False for a null
// stream, a stream without a descriptor, regular files and terminals.
bool yy_delivers_as_sent(std::FILE* stream);

// Reads at most `limit` (at least 1) bytes from yyin into `dest` and
// returns their count, 0 at end of input: what the stream's buffer holds,
// or else what one read of its descriptor gives. Before a read that would
// wait, flushes yyout.
int yy_read_available(char* dest, int limit);

}  // namespace br2nl

#endif
