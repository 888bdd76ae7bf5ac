// Conversion of bytes in memory, for any number of threads at once.
//
// This is the scanner's block path (block_paths/blocks.h) over the caller's
// bytes, with no state but the caller's. The block path decides every
// token of a text but a TAG_BEGIN too close to the text's end for its
// lookahead. There tags.h proves the rest from the tables: such a
// TAG_BEGIN waits for more exactly when the bytes behind it are a tag's
// first ones, and is a token by itself otherwise; and when the input ends
// behind a tag's first bytes, each of them is a token by itself.
//
// So a text that the input ends with converts as if padded behind its end
// with a byte that no tag holds: no tag reaches into the padding. The
// block path's copier for such a text (copy_to_end) takes its last bytes
// in one block that ends where the text does, and finds no tag that would
// reach past it; a text shorter than a block goes through narrower ones,
// and byte by byte below the narrowest.
//
// A piece of a longer input holds back the first bytes of a tag at its
// end, if any, in its br2nl_stream; the rest converts as a text the input
// ends with. The next piece's first bytes are put behind the held ones in
// a window of their own, where the block path decides the tokens that
// begin in the held bytes.
//
// This file is the library's, not the scanner's: it shares the block path
// and the tables with yylex() but none of the scanner's global state, which
// scanner/ and buffer/ hold.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "br2nl.h"
#include "block_paths/blocks.h"
#include "block_paths/tags.h"

namespace br2nl {
namespace {

// What a stream may have to hold is what the block path leaves undecided
// at the end of a text.
static_assert(BR2NL_HELD_MAX == LOOKAHEAD && LOOKAHEAD == TAG_LENGTH - 1);
static_assert(sizeof br2nl_stream::held == BR2NL_HELD_MAX);

// Converts the `len` bytes at `in`, a text that the input ends with, into
// `out`, which has room for `len` bytes and lies at or before `in`.
// Returns the number of bytes written.
std::size_t convert_text(char* in, std::size_t len, char* out) {
    return yy_block_copiers_in_use().copy_to_end(in, in, in + len, out);
}

// Converts the tokens that begin before `limit` in the text that ends at
// `end`, into `out`, which has room for `limit - in` bytes. Returns where
// it stopped: at or past `limit`, or at a tag's first bytes reaching to
// `end`, which only the bytes behind `end` can decide.
Copied convert_until(BlockCopier copy, char* in, const char* limit, const char* end, char* out) {
    for (;;) {
        const Copied copied = copy(in, limit, end, out);
        in = copied.in;
        out = copied.out;
        if (in >= limit) return {in, out};
        // The block path stops short of `limit` only at a TAG_BEGIN it lacks
        // the lookahead for.
        const auto rest = static_cast<std::size_t>(end - in);
        assert(*in == TAG_BEGIN && rest <= LOOKAHEAD);
        if (begins_like_a_tag(in, rest)) return {in, out};
        // What follows is no tag's: TAG_BEGIN is a token by itself.
        *out++ = *in++;
    }
}

// The number of bytes at the end of the `len` at `in` that are a tag's
// first ones, at most LOOKAHEAD. No token that begins before them reaches
// into them, since TAG_BEGIN occurs in a tag only at its start.
std::size_t tag_beginning_at_end(const char* in, std::size_t len) {
    for (std::size_t n = std::min(len, LOOKAHEAD); n > 0; --n)
        if (begins_like_a_tag(in + len - n, n)) return n;
    return 0;
}

// A stream that was never initialised, or that something overwrote, may
// count more held bytes than it has room for; releasing them would copy
// past the window. So that is misuse, found on every call, as a bad
// pointer is.
bool is_bad(const br2nl_stream* stream) {
    return !stream || stream->held_count > BR2NL_HELD_MAX;
}

void hold(br2nl_stream* stream, const char* in, std::size_t n) {
    assert(n <= BR2NL_HELD_MAX);
    std::memcpy(stream->held, in, n);
    stream->held_count = static_cast<unsigned char>(n);
}

// Decides the tokens that begin in the bytes `stream` holds, with the
// first bytes of the piece at `in` behind them, and writes them at `out`.
// Returns how many bytes of the piece they took, or `len` when the held
// bytes and the whole piece are still a tag's first bytes; the stream then
// holds those.
std::size_t release_held(br2nl_stream* stream, char*& out, const char* in, std::size_t len) {
    const std::size_t held = stream->held_count;
    const std::size_t taken = std::min(len, LOOKAHEAD);
    char window[2 * LOOKAHEAD];
    std::memcpy(window, stream->held, held);
    std::memcpy(window + held, in, taken);
    char* const end = window + held + taken;
    const Copied copied = convert_until(yy_block_copiers_in_use().copy, window, window + held, end, out);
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

}  // namespace
}  // namespace br2nl

using namespace br2nl;

// The block path reads the input and writes only at `out`, so the input may
// be the caller's const bytes.
size_t br2nl_convert(char* out, const char* in, size_t len) {
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    return convert_text(const_cast<char*>(in), len, out);
}

void br2nl_stream_init(br2nl_stream* stream) {
    if (stream) stream->held_count = 0;
}

size_t br2nl_stream_convert(br2nl_stream* stream, char* out, const char* in, size_t len) {
    if (is_bad(stream)) return BR2NL_MISUSE;
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    char* const start = out;
    std::size_t taken = 0;
    if (stream->held_count > 0) {
        taken = release_held(stream, out, in, len);
        if (stream->held_count > 0) return static_cast<std::size_t>(out - start);
    }
    // Held first: in place, the output may reach over the held bytes.
    const std::size_t rest = len - taken;
    const std::size_t held = tag_beginning_at_end(in + taken, rest);
    hold(stream, in + len - held, held);
    out += convert_text(const_cast<char*>(in) + taken, rest - held, out);
    return static_cast<std::size_t>(out - start);
}

size_t br2nl_stream_finish(br2nl_stream* stream, char* out) {
    if (is_bad(stream) || !out) return BR2NL_MISUSE;
    const std::size_t n = stream->held_count;
    std::memcpy(out, stream->held, n);
    stream->held_count = 0;
    return n;
}
