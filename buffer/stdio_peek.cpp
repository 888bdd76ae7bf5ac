// How partial reads see what a stream holds. One of three ways is compiled
// in, chosen by what the C library provides (cmake/stdio_peek.cmake checks
// for each, never for a macro that names the library: uClibc-ng defines
// __GLIBC__ without glibc's FILE):
//
//  - BR2NL_STDIO_PEEK_FILE_FIELDS: glibc's FILE is a public struct, and
//    its getc_unlocked() in <stdio.h> reads the two read pointers, which
//    makes them part of its ABI.
//  - BR2NL_STDIO_PEEK_FREADAHEAD: musl keeps FILE opaque and tells the
//    count through __freadahead() in <stdio_ext.h>.
//  - BR2NL_STDIO_PEEK_DESCRIPTOR: any other C library. What stdio holds
//    stays unknown, but the kernel tells how many bytes wait at the
//    descriptor (FIONREAD), and a read of no more than that never waits:
//    stdio hands out what it holds first and reads the rest, which has
//    arrived. What the count misses is what stdio has read ahead. After a
//    read that waited, a buffered stream holds all that had arrived and
//    the descriptor nothing, so those bytes would come out one per refill;
//    an unbuffered stream reads only what it is asked for, and then the
//    count is exact. So partial reads make the stream unbuffered, where
//    the C standard allows it: before anything else is done with it.
#include "buffer/stdio_peek.h"

#if defined(BR2NL_STDIO_PEEK_FILE_FIELDS) || defined(BR2NL_STDIO_PEEK_FREADAHEAD)
#include <stdio_ext.h>
#elif defined(BR2NL_STDIO_PEEK_DESCRIPTOR)
#include <sys/ioctl.h>

#include <cwchar>
#elif !defined(BR2NL_STDIO_PEEK_FILE_FIELDS)
#error "define the way partial reads see a stream: BR2NL_STDIO_PEEK_FILE_FIELDS, _FREADAHEAD or _DESCRIPTOR"
#endif

namespace br2nl {

#if defined(BR2NL_STDIO_PEEK_FILE_FIELDS)

// The two read pointers cover the current get area. That is the main
// buffer, except after ungetc() has pushed back a byte that does not fit in
// front of them: then they cover a separate backup area that holds the
// pushed-back bytes, and the unread rest of the main buffer waits behind
// the two save pointers until the pushed-back bytes are read. Both count:
// a read around stdio that took the pushed-back bytes for all there is
// would pass over the rest. fread() takes both without reading the
// descriptor.
//
// glibc's flag for backup mode, _IO_IN_BACKUP; <libio.h> showed it until
// glibc stopped installing that header.
constexpr int GLIBC_IN_BACKUP = 0x100;

std::size_t yy_stdio_bytes_ready(std::FILE* stream) {
    std::size_t n = static_cast<std::size_t>(stream->_IO_read_end - stream->_IO_read_ptr);
    if (stream->_flags & GLIBC_IN_BACKUP) n += static_cast<std::size_t>(stream->_IO_save_end - stream->_IO_save_base);
    return n;
}

void yy_stdio_prepare_partial_reads(std::FILE*) {}

#elif defined(BR2NL_STDIO_PEEK_FREADAHEAD)

// musl keeps pushed-back bytes in front of the buffer's unread bytes, and
// counts them with the rest.
std::size_t yy_stdio_bytes_ready(std::FILE* stream) { return __freadahead(stream); }

void yy_stdio_prepare_partial_reads(std::FILE*) {}

#endif

#if defined(BR2NL_STDIO_PEEK_FILE_FIELDS) || defined(BR2NL_STDIO_PEEK_FREADAHEAD)

// __fbufsize() is 1 for an unbuffered stream, 0 before stdio has given a
// buffered one its buffer.
bool yy_stdio_may_read_around(std::FILE* stream, std::size_t room) {
    return yy_stdio_bytes_ready(stream) == 0 && __fbufsize(stream) <= room;
}

#else

bool yy_stdio_may_read_around(std::FILE*, std::size_t) { return false; }

// A descriptor that cannot tell (a device without FIONREAD) counts as
// holding nothing: its reads still take what arrives, a byte at a time.
std::size_t yy_stdio_bytes_ready(std::FILE* stream) {
    int arrived = 0;
    if (ioctl(fileno(stream), FIONREAD, &arrived) != 0 || arrived < 0) return 0;
    return static_cast<std::size_t>(arrived);
}

// A stream has no orientation until its first byte or wide input or output
// (ungetc() counts as input), and setvbuf() is allowed only before the
// first operation; the orientation tells which streams are still fresh. A
// stream the host has already read keeps its buffer: it is still read in
// order and in full, only slower after each wait (see the top of the file).
void yy_stdio_prepare_partial_reads(std::FILE* stream) {
    if (std::fwide(stream, 0) == 0) std::setvbuf(stream, nullptr, _IONBF, 0);
}

#endif

}  // namespace br2nl
