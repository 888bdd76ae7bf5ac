// The copies a word or a byte at a time (yy_copy_portable() in blocks.h):
// the tail of every block path's scanner copier, and the whole of a text
// too short for a block.
#include "block_paths/blocks.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "block_paths/html_candidates.h"
#include "block_paths/pack_tables.h"
#include "block_paths/tags.h"
#include "block_paths/word_ops.h"

namespace br2nl {

namespace {

// Whether the TAG_LENGTH bytes at `p` are a tag, as is_tag() says, but
// decided without a branch on them: the bytes as one number, compared with
// each tag's.
bool is_tag_branchless(const char* p) {
    static_assert(TAG_LENGTH == sizeof(std::uint32_t));
    std::uint32_t bytes;
    std::memcpy(&bytes, p, TAG_LENGTH);
    bool tag = false;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        std::uint32_t tag_bytes;
        std::memcpy(&tag_bytes, TAGS.bytes[t], TAG_LENGTH);
        tag |= bytes == tag_bytes;
    }
    return tag;
}

// Words in a row without a TAG_BEGIN after which the run is taken for a
// long one, whose end the C library finds and copies faster (vector code).
constexpr int WORDS_BEFORE_A_LONG_RUN = 4;

// Whether a word step (below) may run at `in`: it reads 8 bytes and a
// tag behind them, writes 9 bytes at `out`, and stores a whole word,
// whose bytes past the run must have been read already. `out` is `in`,
// or lies at least a word before it, or in another buffer.
bool word_fits(const char* in, const char* out, const char* limit, const char* text_end) {
    const std::uintptr_t behind = reinterpret_cast<std::uintptr_t>(in) - reinterpret_cast<std::uintptr_t>(out);
    return limit - in > 8 && text_end - in >= static_cast<std::ptrdiff_t>(8 + TAG_LENGTH) &&
           (behind == 0 || behind >= 8);
}

}  // namespace

// A word at a time, and without a branch on what the word holds: the word
// is stored whole, its bytes up to the first TAG_BEGIN kept (all 8 when
// it has none), then the token at that TAG_BEGIN, a tag or the byte alone.
// A branch that depends on the bytes would miss at every other TAG_BEGIN
// of HTML. Where a word does not fit (the last bytes before `limit` or
// the end of the text, or the output a few bytes behind the input), the C
// library finds and copies the run up to the next TAG_BEGIN, as it does a
// run of a few words without one; the search stops at `limit`, so that a
// copy cut short by the room for output does not search the rest of a
// large buffer each time.
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out) {
    int plain_words = 0;
    while (in < limit) {
        if (word_fits(in, out, limit, text_end)) {
            const std::uint64_t x = load_8(in);
            store_8(out, x);
            const auto plain = static_cast<unsigned>(std::countr_zero(tag_begins_in(x))) / 8;
            in += plain;
            out += plain;
            // A TAG_BEGIN here has its lookahead before text_end.
            const bool at_begin = plain < 8;
            const bool tag = at_begin & is_tag_branchless(in);
            *out = tag ? '\n' : *in;
            out += at_begin;
            in += tag ? TAG_LENGTH : at_begin;
            plain_words = at_begin ? 0 : plain_words + 1;
            if (plain_words == WORDS_BEFORE_A_LONG_RUN) {
                plain_words = 0;
                const std::size_t run = copy_run(in, limit, out);
                in += run;
                out += run;
            }
            continue;
        }
        const std::size_t run = copy_run(in, limit, out);
        in += run;
        out += run;
        if (in == limit || static_cast<std::size_t>(text_end - in) <= LOOKAHEAD) break;
        const bool tag = is_tag_branchless(in);
        *out++ = tag ? '\n' : TAG_BEGIN;
        in += tag ? TAG_LENGTH : 1;
    }
    return {in, out};
}

// At the end of the input a TAG_BEGIN with fewer than LOOKAHEAD bytes
// behind it is a token by itself, as are the bytes behind it.
std::size_t yy_copy_portable_to_end(const char*, char* in, const char* text_end, char* out) {
    const Copied copied = yy_copy_portable(in, text_end, text_end, out);
    const auto rest = static_cast<std::size_t>(text_end - copied.in);
    std::memmove(copied.out, copied.in, rest);
    return static_cast<std::size_t>(copied.out - out) + rest;
}

// A text too short for any block.
Copied yy_copy_html_bytes(const char*, char* in, const char* text_end, bool input_ends, char* out) {
    Copied c{in, out};
    HtmlText text(text_end, input_ends);
    copy_html_bytes(c, text_end, text);
    return c;
}

}  // namespace br2nl
