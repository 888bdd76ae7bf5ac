// Conversion of bytes in memory in HTML mode, for any number of threads
// at once.
//
// The bytes between two candidates (html_candidates.h) are copied; at a
// candidate the recogniser (html/tag_length.h) says how long the tag is,
// that it is none, and then its '<' is copied and the search goes on at
// the next byte, or that the text ends before it can tell.
//
// Only the last can stop a piece of a longer input: the stream then holds
// back the bytes from that '<' on, fewer than HTML_TAG_MAX, and the next
// piece's first bytes go behind them in a window of their own, where the
// tokens that begin in the held bytes are decided. At the end of the
// input the held bytes are converted as a text the input ends with: their
// '<' is no tag, but a tag may still begin behind it.
//
// The output of a token is never longer than the token, so the output
// never overtakes the input it comes from: converting in place, and into
// an array that lies before the input, is safe.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "br2nl.h"
#include "conversion/html_candidates.h"
#include "html/tag_length.h"

namespace br2nl {
namespace {

static_assert(BR2NL_HTML_HELD_MAX == HTML_TAG_MAX - 1, "a stream holds an undecided tag's bytes, and no more");
static_assert(sizeof br2nl_html_stream::held == BR2NL_HTML_HELD_MAX);

struct Converted {
    const char* in;  // where the conversion stopped
    char* out;       // behind the last byte written
};

// Converts the tokens that begin before `limit` in the text that ends at
// `end`, into `out`, which lies at or before `p` or apart from the text.
// Returns where it stopped: at or past `limit`, or, when the input does
// not end at `end`, at a candidate that only the bytes behind `end` decide.
Converted convert_until(const char* p, const char* limit, const char* end, bool input_ends, char* out) {
    while (p < limit) {
        const char* const candidate = next_html_candidate(p, limit);
        const auto plain = static_cast<std::size_t>(candidate - p);
        std::memmove(out, p, plain);
        out += plain;
        p = candidate;
        if (p == limit) break;
        const std::size_t length = html_tag_length(p, end, input_ends);
        if (length == HTML_UNDECIDED) break;
        *out++ = length == HTML_NO_TAG ? '<' : '\n';
        p += length == HTML_NO_TAG ? 1 : length;
    }
    return {p, out};
}

// A stream never initialised, or overwritten, may count more held bytes
// than it has room for: misuse, found on every call, as a bad pointer is.
bool is_bad(const br2nl_html_stream* stream) { return !stream || stream->held_count > BR2NL_HTML_HELD_MAX; }

void hold(br2nl_html_stream* stream, const char* from, const char* end) {
    const auto n = static_cast<std::size_t>(end - from);
    assert(n <= BR2NL_HTML_HELD_MAX);
    std::memmove(stream->held, from, n);
    stream->held_count = static_cast<unsigned short>(n);
}

// Decides the tokens that begin in the bytes `stream` holds, with the
// first bytes of the piece at `in` behind them, and writes them at `out`.
// Returns how many bytes of the piece they took, or `len` when the held
// bytes and the whole piece still end undecided; the stream then holds
// what is undecided.
std::size_t release_held(br2nl_html_stream* stream, char*& out, const char* in, std::size_t len) {
    const std::size_t held = stream->held_count;
    // A candidate among the held bytes is decided within HTML_TAG_MAX bytes.
    const std::size_t taken = std::min(len, HTML_TAG_MAX);
    char window[BR2NL_HTML_HELD_MAX + HTML_TAG_MAX];
    std::memcpy(window, stream->held, held);
    std::memcpy(window + held, in, taken);
    const char* const end = window + held + taken;
    const Converted converted = convert_until(window, window + held, end, false, out);
    out = converted.out;
    if (converted.in < window + held) {
        assert(taken == len);
        hold(stream, converted.in, end);
        return len;
    }
    stream->held_count = 0;
    return static_cast<std::size_t>(converted.in - (window + held));
}

}  // namespace
}  // namespace br2nl

using namespace br2nl;

size_t br2nl_html_convert(char* out, const char* in, size_t len) {
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    return static_cast<std::size_t>(convert_until(in, in + len, in + len, true, out).out - out);
}

void br2nl_html_stream_init(br2nl_html_stream* stream) {
    if (stream) stream->held_count = 0;
}

size_t br2nl_html_stream_convert(br2nl_html_stream* stream, char* out, const char* in, size_t len) {
    if (is_bad(stream)) return BR2NL_MISUSE;
    if (len == 0) return 0;
    if (!in || !out) return BR2NL_MISUSE;
    char* const start = out;
    std::size_t taken = 0;
    if (stream->held_count > 0) {
        taken = release_held(stream, out, in, len);
        if (stream->held_count > 0) return static_cast<std::size_t>(out - start);
    }
    const Converted converted = convert_until(in + taken, in + len, in + len, false, out);
    // In place, the output has not reached the undecided bytes yet.
    hold(stream, converted.in, in + len);
    return static_cast<std::size_t>(converted.out - start);
}

size_t br2nl_html_stream_finish(br2nl_html_stream* stream, char* out) {
    if (is_bad(stream) || !out) return BR2NL_MISUSE;
    const char* const held = stream->held;
    const Converted converted = convert_until(held, held + stream->held_count, held + stream->held_count, true, out);
    stream->held_count = 0;
    return static_cast<std::size_t>(converted.out - out);
}
