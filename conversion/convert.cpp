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
// a window of their own (held_bytes.h), where the block path decides the
// tokens that begin in the held bytes.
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
#include "conversion/held_bytes.h"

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

}  // namespace
}  // namespace br2nl

using namespace br2nl;

// The block path reads the input and writes only at `out`, so the input may
// be the caller's const bytes.
size_t br2nl_convert(char* out, const char* in, size_t len) {
    return convert_whole(out, in, len, [=] { return convert_text(const_cast<char*>(in), len, out); });
}

void br2nl_stream_init(br2nl_stream* stream) {
    if (stream) stream->held_count = 0;
}

size_t br2nl_stream_convert(br2nl_stream* stream, char* out, const char* in, size_t len) {
    const auto convert_window = [](char* window, char* held_end, char* end, char* to) {
        return convert_until(yy_block_copiers_in_use().copy, window, held_end, end, to);
    };
    const auto convert_rest = [stream](const char* from, const char* end, char* to) {
        // Held first: in place, the output may reach over the held bytes.
        const auto rest = static_cast<std::size_t>(end - from);
        const std::size_t held = tag_beginning_at_end(from, rest);
        hold(stream, end - held, held);
        return to + convert_text(const_cast<char*>(from), rest - held, to);
    };
    return convert_piece<LOOKAHEAD>(stream, out, in, len, convert_window, convert_rest);
}

size_t br2nl_stream_finish(br2nl_stream* stream, char* out) {
    if (is_bad(stream) || !out) return BR2NL_MISUSE;
    const std::size_t n = stream->held_count;
    std::memcpy(out, stream->held, n);
    stream->held_count = 0;
    return n;
}
