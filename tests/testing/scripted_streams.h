// Streams whose behaviour a test or a fuzzer scripts: a source that hands
// out its bytes in chunks of chosen sizes, is interrupted by a signal at
// chosen reads and may fail for good at a chosen byte; a sink that accepts
// a chosen number of bytes and then fails. Both are stdio streams over
// fopencookie(), so the scanner meets them through the calls it always
// makes.
#ifndef BR2NL_TESTS_SCRIPTED_STREAMS_H
#define BR2NL_TESTS_SCRIPTED_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace br2nl::testing {

inline constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

struct SourceScript {
    // Read calls take their steps from here in turn. The low 6 bits give
    // the chunk size, 1 to 64, times 256 if bit 6 is set; bit 7 interrupts
    // the call (EINTR) before the chunk, once. Empty: whole reads.
    std::vector<std::uint8_t> steps;
    std::size_t fail_at = kNever;  // every read from this byte on fails (EIO)
};

// A read-only stream over `data`, which must outlive it.
std::FILE* scripted_source(const std::string& data, const SourceScript& script);

// An unbuffered write-only stream that appends to `*sink` and fails (EIO)
// once `accept` bytes have arrived; `sink` must outlive it.
std::FILE* scripted_sink(std::string* sink, std::size_t accept = kNever);

}  // namespace br2nl::testing

#endif
