#include "descriptor_conversion.h"

#include <unistd.h>

#include <cerrno>

namespace br2nl {
namespace {

// As large as the buffer the filter reads standard input into: one read
// call per 128 KiB of a file, as cat makes.
constexpr std::size_t READ_SIZE = 1 << 17;

char read_buffer[READ_SIZE];
// A conversion writes at most what it reads plus the bytes it held back.
char converted[READ_SIZE + BR2NL_HELD_MAX];

ssize_t read_again_if_interrupted(int in, char* dest, std::size_t size) {
    for (;;) {
        const ssize_t n = read(in, dest, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

int write_all(int out, const char* bytes, std::size_t count, WriteCall write) {
    while (count > 0) {
        const ssize_t n = write(out, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

Transfer convert_descriptor(int in, int out, br2nl_stream* stream, WriteCall write) {
    Transfer t{Transfer::Failed::NOTHING, 0, 0, 0};
    for (;;) {
        const ssize_t n = read_again_if_interrupted(in, read_buffer, READ_SIZE);
        if (n == 0) return t;
        if (n < 0) return {Transfer::Failed::READ, errno, t.bytes_in, t.bytes_out};
        t.bytes_in += static_cast<std::uint64_t>(n);
        const std::size_t len = br2nl_stream_convert(stream, converted, read_buffer, static_cast<std::size_t>(n));
        if (const int error = write_all(out, converted, len, write)) return {Transfer::Failed::WRITE, error, t.bytes_in, t.bytes_out};
        t.bytes_out += len;
    }
}

int write_held_bytes(br2nl_stream* stream, int out, WriteCall write) {
    char held[BR2NL_HELD_MAX];
    return write_all(out, held, br2nl_stream_finish(stream, held), write);
}

}  // namespace br2nl
