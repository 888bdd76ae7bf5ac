/*
 * Pumps one descriptor through a piece conversion into another in a loop of read, convert and
 * write. Converted bytes gather at the front of a buffer and leave through write_all(). A tag cut
 * by the end of input stays in the stream, so a further call with that stream joins the inputs,
 * and write_held_bytes() must follow the last. Calls that use the default buffers share them and
 * must not overlap.
 */
#include "filter/descriptor_conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace br2nl {
namespace {

ssize_t read_again_if_interrupted(int in, char* dest, std::size_t size) {
    for (;;) {
        const ssize_t n = read(in, dest, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Regular files and block devices hand out what they hold at once: output
// kept back for their next read is not kept waiting.
bool never_waits(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

}  // namespace

TransferBuffers filter_buffers;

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

Transfer convert_descriptor(int in, int out, PieceConversion stream, WriteCall write, TransferBuffers& buffers) {
    char* const converted = buffers.converted;
    Transfer t{Transfer::Failed::NOTHING, 0, 0, 0};
    const bool in_whole_blocks = never_waits(in);
    std::size_t kept = 0;  // converted, not yet written: the front of `converted`
    // Writes the first `count` converted bytes and keeps the rest.
    const auto write_out = [&](std::size_t count) {
        if (const int error = write_all(out, converted, count, write)) return error;
        t.bytes_out += count;
        kept -= count;
        // With a count of 0 the bytes move onto themselves, which memmove() allows and memcpy()
        // does not.
        std::memmove(converted, converted + count, kept);
        return 0;
    };
    for (;;) {
        const ssize_t n = read_again_if_interrupted(in, buffers.read, READ_SIZE);
        if (n <= 0) {
            // Saved first, because the write below may change errno. If both fail, the write's
            // error is the one returned.
            const int read_error = n < 0 ? errno : 0;
            if (const int error = write_out(kept)) return {Transfer::Failed::WRITE, error, t.bytes_in, t.bytes_out};
            if (n < 0) return {Transfer::Failed::READ, read_error, t.bytes_in, t.bytes_out};
            return t;
        }
        t.bytes_in += static_cast<std::uint64_t>(n);
        kept += stream.convert(converted + kept, buffers.read, static_cast<std::size_t>(n));
        // With 131077 bytes kept from a regular file, 131077 % 131072 is 5: one block leaves and 5
        // bytes stay.
        const std::size_t count = in_whole_blocks ? kept - kept % READ_SIZE : kept;
        if (const int error = write_out(count)) return {Transfer::Failed::WRITE, error, t.bytes_in, t.bytes_out};
    }
}

int write_held_bytes(PieceConversion stream, int out, WriteCall write) {
    char held[PieceConversion::HELD_MAX];
    return write_all(out, held, stream.finish(held), write);
}

}  // namespace br2nl
