// Converting what a descriptor delivers into another descriptor, one read
// at a time: the way the filter converts its FILE operands, and -i its
// files.
#ifndef BR2NL_FILTER_DESCRIPTOR_CONVERSION_H
#define BR2NL_FILTER_DESCRIPTOR_CONVERSION_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "filter/conversion_mode.h"

namespace br2nl {

// write(2), or a stand-in for it.
using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t count);

struct Transfer {
    enum class Failed { NOTHING, READ, WRITE } failed;
    int error;                // errno of the failed call
    std::uint64_t bytes_in;   // read from the input
    std::uint64_t bytes_out;  // written, the held bytes of a tag not counted
};

// As large as the buffer the filter reads standard input into: one read
// call per 128 KiB of a file, as cat makes. Output that need not leave at
// once leaves in blocks of the same size, as the scanner's does
// (runtime/output.h): a file written from its start then receives each at
// a multiple of 128 KiB, which Linux caches in one piece where a few
// bytes less would take six.
inline constexpr std::size_t READ_SIZE = 1 << 17;

// What a conversion reads into and converts into.
struct TransferBuffers {
    char read[READ_SIZE];
    // The converted bytes not yet written, fewer than a block, then a
    // conversion, which writes at most what it reads plus the bytes it
    // held back. Last, so that a test can put a guard page right behind it.
    char converted[2 * READ_SIZE + PieceConversion::HELD_MAX];
};

// The filter's buffers: it converts one descriptor at a time.
extern TransferBuffers filter_buffers;

// Reads `in` to its end, 128 KiB at a time, converts each read with
// `stream` and writes the result to `out` with `write`: before a read that
// may wait (a pipe, a FIFO, a terminal), all that has been read; from a
// regular file or a block device, whole blocks of 128 KiB, the rest kept
// for the next read. When the input ends or a read fails, all of it is
// written, except the first bytes of a tag that the input ends in, which
// `stream` keeps for what follows. Stops at the first failure.
Transfer convert_descriptor(int in, int out, PieceConversion stream, WriteCall write,
                            TransferBuffers& buffers = filter_buffers);

// Writes the bytes `stream` holds back, as they are, and readies it for a
// new input. Returns 0, or the errno of the failed write.
int write_held_bytes(PieceConversion stream, int out, WriteCall write);

// Writes all `count` bytes, again after a partial write or an interruption.
// Returns 0, or the errno of the failed write.
int write_all(int out, const char* bytes, std::size_t count, WriteCall write);

}  // namespace br2nl

#endif
