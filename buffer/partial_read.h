// Refills that take what has arrived instead of waiting for a whole block,
// and what a read of a stream may wait for.
#ifndef BR2NL_BUFFER_PARTIAL_READ_H
#define BR2NL_BUFFER_PARTIAL_READ_H

#include <cstddef>
#include <cstdio>

namespace br2nl {

// Whether `stream` delivers its bytes as a writer sends them, so that a
// block read could wait while bytes are already there: a pipe, a FIFO, a
// socket or a character device that is not a terminal. False for a null
// stream, a stream without a descriptor, regular files and terminals.
bool yy_delivers_as_sent(std::FILE* stream);

// Whether reading `wanted` bytes from `stream` (at least 1) may wait for
// input that has not arrived: stdio holds fewer, and the stream is not a
// regular file or a block device, which never wait. A read for at most
// one byte beyond what stdio holds, which stdio does with one read of the
// descriptor, waits only while nothing has arrived. A stream without a
// descriptor (fopencookie(), fmemopen()) may wait: its functions are the
// host's. The caller holds the stream's lock.
bool yy_read_may_wait(std::FILE* stream, std::size_t wanted);

// getc_unlocked(), again whenever a signal interrupted its read before it
// got a byte: EOF is end of input, or a failure when the stream's error
// indicator is set. The caller holds the stream's lock.
int yy_next_byte(std::FILE* in);

// Reads at most `limit` (at least 1) bytes from `in` into `dest` and
// returns their count, 0 at end of input, -1 when the read failed: what
// the stream's buffer holds, or else what one read of its descriptor
// gives. After the end of input of a read around stdio it does not wait
// again, even for a writer that has opened a FIFO since. The caller holds
// the stream's lock.
int yy_read_available(std::FILE* in, char* dest, int limit);

}  // namespace br2nl

#endif
