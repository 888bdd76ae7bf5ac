// Refills that take what has arrived.
//
// fread() of 8192 bytes from a pipe returns only when 8192 bytes have
// arrived or the writer has closed it, so a slow writer (`tail -f`) sees
// nothing of what it sent until a whole block has piled up. A refill here
// takes at most what the stream holds in its stdio buffer; only when that
// is empty does it let stdio refill the buffer, which is one read(2) of the
// descriptor and returns whatever has arrived, waiting only while nothing
// has.
//
// The bytes go through the stream, not around it: whatever the stream had
// buffered before (a host's own reads, ungetc()) comes first and in order,
// and a large stdio buffer still saves read calls.
//
// The scanner hands everything it has produced to yyout before each refill.
// yyout's own buffer is flushed just before a read that would wait, and
// only then: output never waits for input that has not arrived, and input
// that keeps arriving adds no write.
#include "partial_read.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "br2nl.h"
#include "fatal.h"
#include "stdio_peek.h"

namespace br2nl {
namespace {

// True only when a read of `fd` is known not to wait; poll's errors and a
// stream without a descriptor count as "it may wait".
bool input_has_arrived(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

void flush_output() {
    if (yyout && std::fflush(yyout) != 0) yy_fatal_error("output in scanner failed");
}

// getc(), again whenever a signal interrupted its read.
int next_byte(std::FILE* in) {
    for (;;) {
        errno = 0;
        const int c = std::getc(in);
        if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
        std::clearerr(in);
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

int yy_read_available(char* dest, int limit) {
    std::FILE* const in = yyin;
    int n = 0;
    if (yy_stdio_bytes_ready(in) == 0) {
        if (!input_has_arrived(fileno(in))) flush_output();
        // Stdio refills its buffer with one read and hands out the first byte.
        const int c = next_byte(in);
        if (c == EOF) {
            if (std::ferror(in)) yy_fatal_error("input in scanner failed");
            return 0;
        }
        dest[n++] = static_cast<char>(c);
    }
    // No more than the stream can hand out at once: this fread() never waits.
    const auto take = std::min(yy_stdio_bytes_ready(in), static_cast<std::size_t>(limit - n));
    return n + static_cast<int>(std::fread(dest + n, 1, take, in));
}

}  // namespace br2nl
