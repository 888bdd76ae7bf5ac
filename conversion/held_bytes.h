// What both modes' conversion calls share: the checks of a whole input's
// arguments, and what their streams do with the bytes they hold back, the
// first bytes of a tag that the end of a piece cut, which the next piece
// decides.
//
// The next piece's first bytes go behind the held ones in a window of
// their own, as many as decide any token that begins in the held bytes,
// and the window is converted there; the conversion then goes on in the
// piece itself, where the window's stopped.
#ifndef BR2NL_CONVERSION_HELD_BYTES_H
#define BR2NL_CONVERSION_HELD_BYTES_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "br2nl.h"
#include "block_paths/blocks.h"

namespace br2nl {

// A whole input's conversion, the `len` bytes at `in` into `out`, as both
// modes' calls promise: nothing for no bytes, whatever the pointers, and
// misuse for a null one; else `convert()`'s count of bytes written.
template <class Convert>
std::size_t convert_whole(char* out, const char* in, std::size_t len, Convert convert) {
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    return convert();
}

// A stream that was never initialised, or that something overwrote, may
// count more held bytes than it has room for; releasing them would copy
// past the window. So that is misuse, found on every call, as a bad
// pointer is.
template <class Stream>
bool is_bad(const Stream* stream) {
    return !stream || stream->held_count > sizeof stream->held;
}

// Holds the `n` bytes at `from`, which may be the stream's own.
template <class Stream>
void hold(Stream* stream, const char* from, std::size_t n) {
    assert(n <= sizeof stream->held);
    std::memmove(stream->held, from, n);
    stream->held_count = static_cast<decltype(stream->held_count)>(n);
}

// Decides the tokens that begin in the bytes `stream` holds, with the
// first bytes of the piece at `in` behind them, and writes them at `out`.
// `convert(window, held_end, window_end, out)` converts the window at
// least up to `held_end`, the end of the held bytes, and returns where it
// stopped: before `held_end` only at a token that the window's end may
// cut. A token that begins in the held bytes is decided within `DECIDED`
// bytes of the piece. Returns how many bytes of the piece were taken, or
// `len` when the held bytes and the whole piece are still undecided; the
// stream then holds what is undecided.
template <std::size_t DECIDED, class Stream, class Convert>
std::size_t release_held_bytes(Stream* stream, char*& out, const char* in, std::size_t len, Convert convert) {
    const std::size_t held = stream->held_count;
    const std::size_t taken = std::min(len, DECIDED);
    char window[sizeof stream->held + DECIDED];
    std::memcpy(window, stream->held, held);
    std::memcpy(window + held, in, taken);
    char* const end = window + held + taken;
    const Copied copied = convert(window, window + held, end, out);
    out = copied.out;
    if (copied.in < window + held) {
        // Only a piece too short to decide anything stops there, and it is
        // all in the window.
        assert(taken == len);
        hold(stream, copied.in, static_cast<std::size_t>(end - copied.in));
        return len;
    }
    stream->held_count = 0;
    return static_cast<std::size_t>(copied.in - (window + held));
}

// A stream's conversion of the next piece, the `len` bytes at `in`, into
// `out`, as both modes' calls promise: misuse found first, the held bytes
// released (release_held_bytes(), with `convert_window`), then
// `convert_rest(from, end, out)` converts the rest of the piece, holds
// what its end leaves undecided, and returns behind the last byte written.
template <std::size_t DECIDED, class Stream, class ConvertWindow, class ConvertRest>
std::size_t convert_piece(Stream* stream, char* out, const char* in, std::size_t len, ConvertWindow convert_window,
                          ConvertRest convert_rest) {
    if (is_bad(stream)) return BR2NL_MISUSE;
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    char* const start = out;
    std::size_t taken = 0;
    if (stream->held_count > 0) {
        taken = release_held_bytes<DECIDED>(stream, out, in, len, convert_window);
        if (stream->held_count > 0) return static_cast<std::size_t>(out - start);
    }
    return static_cast<std::size_t>(convert_rest(in + taken, in + len, out) - start);
}

}  // namespace br2nl

#endif
