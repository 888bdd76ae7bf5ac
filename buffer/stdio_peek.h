// What a stream holds that a read can take without waiting, as far as the
// C library lets a program see it.
#ifndef BR2NL_BUFFER_STDIO_PEEK_H
#define BR2NL_BUFFER_STDIO_PEEK_H

#include <cstddef>
#include <cstdio>

namespace br2nl {

// A count of bytes that std::fread() takes from `stream` without waiting
// for input: 0 when a read may wait. It is the unread part of the stream's
// stdio buffer where the C library shows it (glibc, musl); elsewhere, the
// bytes that have arrived at the stream's descriptor, which is exact for a
// stream made unbuffered by yy_stdio_prepare_partial_reads(). Either way it
// may count fewer bytes than are there, never more. It looks at the stream
// without its lock: a caller shares the stream with other threads only
// while holding the lock (flockfile()) across this and its reads.
std::size_t yy_stdio_bytes_ready(std::FILE* stream);

// Whether the stream's descriptor may be read straight into a caller's
// `room` bytes, around stdio: only where the C library shows that stdio
// holds none of the stream's bytes, and where its buffer is no larger than
// `room`, so that stdio would not have saved a read call. Never where what
// stdio holds is unknown. The caller holds the stream's lock.
bool yy_stdio_may_read_around(std::FILE* stream, std::size_t room);

// Readies `stream` for partial reads, once they are chosen for it. Where
// yy_stdio_bytes_ready() counts what has arrived at the descriptor, a
// stream that nothing has been done with yet is made unbuffered, so that
// stdio holds back no bytes that count would miss. Elsewhere, and for a
// stream already read or written, it does nothing.
void yy_stdio_prepare_partial_reads(std::FILE* stream);

}  // namespace br2nl

#endif
