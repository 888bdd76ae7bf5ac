// Conversion of bytes in memory in HTML mode, for any number of threads
// at once.
//
// This is the block path's HTML copier (block_paths/blocks.h) over the
// caller's bytes: it copies the plain bytes a block at a time and asks the
// recogniser (html/tag_length.h) at each candidate, which says how long
// the tag is, or that it is none, and then its '<' is copied and the copy
// goes on at the next byte, or that the text ends before it can tell.
//
// Only the last can stop a piece of a longer input: the stream then holds
// back the bytes from that '<' on, fewer than HTML_TAG_MAX, and the next
// piece's first bytes go behind them in a window of their own
// (conversion/held_bytes.h), where the tokens that begin in the held bytes
// are decided. At the end of the input the held bytes are converted as a
// text the input ends with: their '<' is no tag, but a tag may still begin
// behind it.
//
// The output of a token is never longer than the token, so the output
// never overtakes the input it comes from: converting in place, and into
// an array that lies before the input, is safe.
#include <cstring>

#include "br2nl.h"
#include "block_paths/blocks.h"
#include "conversion/held_bytes.h"
#include "html/tag_length.h"

namespace br2nl {
namespace {

static_assert(BR2NL_HTML_HELD_MAX == HTML_TAG_MAX - 1, "a stream holds an undecided tag's bytes, and no more");
static_assert(sizeof br2nl_html_stream::held == BR2NL_HTML_HELD_MAX);

// Converts the text from `in` to `end`, which begins at `text`, into `out`.
// The copier writes only at `out`, so the input may be the caller's const
// bytes.
Copied convert(const char* text, const char* in, const char* end, bool input_ends, char* out) {
    return yy_block_copiers_in_use().copy_html(text, const_cast<char*>(in), end, input_ends, out);
}

}  // namespace
}  // namespace br2nl

using namespace br2nl;

size_t br2nl_html_convert(char* out, const char* in, size_t len) {
    return convert_whole(out, in, len,
                         [=] { return static_cast<std::size_t>(convert(in, in, in + len, true, out).out - out); });
}

void br2nl_html_stream_init(br2nl_html_stream* stream) {
    if (stream) stream->held_count = 0;
}

size_t br2nl_html_stream_convert(br2nl_html_stream* stream, char* out, const char* in, size_t len) {
    // A candidate among the held bytes is decided within HTML_TAG_MAX
    // bytes; the window's conversion goes on past the held bytes to its
    // end, or to a candidate its end leaves undecided.
    const auto convert_window = [](char* window, char*, char* end, char* to) {
        return convert(window, window, end, false, to);
    };
    const auto convert_rest = [stream](const char* from, const char* end, char* to) {
        const Copied converted = convert(from, from, end, false, to);
        // In place, the output has not reached the undecided bytes yet.
        hold(stream, converted.in, static_cast<std::size_t>(end - converted.in));
        return converted.out;
    };
    return convert_piece<HTML_TAG_MAX>(stream, out, in, len, convert_window, convert_rest);
}

size_t br2nl_html_stream_finish(br2nl_html_stream* stream, char* out) {
    if (is_bad(stream) || !out) return BR2NL_MISUSE;
    char* const held = stream->held;
    const Copied converted = convert(held, held, held + stream->held_count, true, out);
    stream->held_count = 0;
    return static_cast<std::size_t>(converted.out - out);
}
