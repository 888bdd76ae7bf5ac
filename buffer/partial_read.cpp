// Refills that take what has arrived.
//
// fread() of 8192 bytes from a pipe returns only when 8192 bytes have
// arrived or the writer has closed it, so a slow writer (`tail -f`) sees
// nothing of what it sent until a whole block has piled up. A refill here
// takes at most what the stream holds in its stdio buffer; only when that
// is empty does it read the descriptor, once, which returns whatever has
// arrived and waits only while nothing has.
//
// The bytes go through the stream, not around it: whatever the stream had
// buffered before (a host's own reads, ungetc()) comes first and in order,
// and a large stdio buffer still saves read calls. When the stream's
// buffer is empty and no larger than the store's room, as an unbuffered
// stream's is, the descriptor is read straight into the store, which saves
// a copy, and an unbuffered stream still gets blocks, not single bytes.
//
// A refill looks at the stream's buffer and reads it in one step, under
// the stream's lock, so that what it saw is what it reads.
#include "buffer/partial_read.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "buffer/stdio_peek.h"

namespace br2nl {
namespace {

// True only when a read of `fd` is known not to wait; poll's errors count
// as "it may wait". A regular file is always ready.
bool input_has_arrived(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Regular files and block devices hand out what they hold at once.
bool never_waits(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

// read(2), again whenever a signal interrupted it before it got a byte.
ssize_t read_descriptor(int fd, char* dest, int limit) {
    for (;;) {
        const ssize_t n = read(fd, dest, static_cast<std::size_t>(limit));
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

bool yy_delivers_as_sent(std::FILE* stream) {
    if (!stream) return false;
    const int fd = fileno(stream);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
    return S_ISCHR(st.st_mode) && !isatty(fd);
}

bool yy_read_may_wait(std::FILE* stream, std::size_t wanted) {
    const std::size_t buffered = yy_stdio_bytes_ready(stream);
    if (buffered >= wanted) return false;
    const int fd = fileno(stream);
    if (fd < 0) return true;
    if (wanted - buffered == 1) return !input_has_arrived(fd);
    return !never_waits(fd);
}

int yy_next_byte(std::FILE* in) {
    for (;;) {
        errno = 0;
        const int c = getc_unlocked(in);
        if (c != EOF || !ferror_unlocked(in) || errno != EINTR) return c;
        clearerr_unlocked(in);
    }
}

int yy_read_available(std::FILE* in, char* dest, int limit) {
    int n = 0;
    if (yy_stdio_bytes_ready(in) == 0) {
        const int fd = fileno(in);
        if (fd >= 0 && yy_stdio_may_read_around(in, static_cast<std::size_t>(limit))) {
            const ssize_t got = read_descriptor(fd, dest, limit);
            if (got > 0) return static_cast<int>(got);
            // End of input or a failure: stdio's own read meets it again and
            // records it in the stream's indicators, as it would have. But a
            // writer may have opened a FIFO since its last one closed it,
            // and stdio's read would then wait for the new writer, with the
            // output not handed over (the read looked ready: a closed FIFO
            // polls as readable). The end of input this read found is the
            // end: stdio reads only when it will not wait, and otherwise the
            // stream's end-of-file indicator stays unset.
            if (got == 0 && !input_has_arrived(fd)) return 0;
        }
        // Stdio refills its buffer with one read and hands out the first byte.
        const int c = yy_next_byte(in);
        if (c == EOF) return ferror_unlocked(in) ? -1 : 0;
        dest[n++] = static_cast<char>(c);
    }
    // Served from the buffer alone: this fread() never reads the descriptor.
    const auto take = std::min(yy_stdio_bytes_ready(in), static_cast<std::size_t>(limit - n));
    return n + static_cast<int>(fread_unlocked(dest + n, 1, take, in));
}

}  // namespace br2nl
