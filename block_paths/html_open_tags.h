// The HTML mode's open tags: "<br " or "<br/" and whatever follows, up to
// the first '>', with no quote on the way. Such a tag ends at that '>'
// whatever its other bytes are (the check below walks the recogniser
// through every byte it may meet there), so a step of the block paths
// that holds one whole decides it in registers, as it decides the short
// tags (html_short_tags.h), where the recogniser would read it a byte at
// a time. A quote may open an attribute's value, in which a '>' is no
// end: a tag with one goes to the recogniser, and so does one that the
// step's end cuts and every other beginning.
#ifndef BR2NL_BLOCK_PATHS_HTML_OPEN_TAGS_H
#define BR2NL_BLOCK_PATHS_HTML_OPEN_TAGS_H

#include <cstddef>
#include <cstdint>

#include "block_paths/html_candidates.h"
#include "block_paths/html_short_tags.h"
#include "html/tag_length.h"

namespace br2nl {

// The single bytes the steps compare with, besides the beginnings'.
inline constexpr HtmlShape HTML_TAG_BEGIN = spelled("<");
inline constexpr HtmlShape HTML_TAG_END = spelled(">");
inline constexpr HtmlShape HTML_DOUBLE_QUOTE = spelled("\"");
inline constexpr HtmlShape HTML_SINGLE_QUOTE = spelled("'");

// Where the open tags of a step begin (`opens`), and where its ends and
// quotes are, bit i for the byte at step + i.
struct HtmlOpenSpans {
    std::uint64_t opens;
    std::uint64_t ends;
    std::uint64_t quotes;
};

// The tags that begin at `starts`, each up to its first '>' of `ends`, in
// a step of STEP bytes: their first bytes, which become newlines, the
// bytes behind each first up to its '>', which are left out, and whether
// the last runs past the step. A start inside another's tag is one of
// its bytes.
struct HtmlOpenTags {
    std::uint64_t firsts;
    std::uint64_t dropped;
    bool runs_on;
};

// One addition finds every tag: the carry that a start generates runs
// through the bytes that are not ends, and the first end takes it in and
// ends it. The bits that carries come into are the bytes behind a start
// up to its end, and a start that a carry comes into is inside a tag.
template <std::size_t STEP>
constexpr HtmlOpenTags open_tags_to_first_ends(std::uint64_t starts, std::uint64_t ends) {
    static_assert(STEP <= 64);
    constexpr std::uint64_t in_step = STEP == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << STEP % 64) - 1;
    const std::uint64_t not_ends = ~(ends & in_step);
    const std::uint64_t sum = not_ends + starts;
    const std::uint64_t carried_in = sum ^ not_ends ^ starts;
    const bool runs_on = STEP == 64 ? sum < not_ends : (carried_in >> (STEP % 64) & 1) != 0;
    const std::uint64_t dropped = carried_in & in_step;
    return {starts & ~dropped, dropped, runs_on};
}

namespace html_open_tag_checks {

constexpr bool undecided(HtmlState s) { return s != HTML_JAM && s != HTML_TAG; }

constexpr bool is_end_or_quote(int byte) {
    return byte == HTML_TAG_END.bytes[0] || byte == HTML_DOUBLE_QUOTE.bytes[0] || byte == HTML_SINGLE_QUOTE.bytes[0];
}

// Behind the open beginning `s` in either case, every text of bytes
// other than '>' and the quotes leaves the recogniser undecided, and a
// '>' behind it ends the tag: the states such texts reach are closed
// over those bytes, and each goes to HTML_TAG on '>'.
constexpr bool runs_to_its_first_end(const HtmlShape& s, bool upper) {
    HtmlState state = HTML_START;
    for (std::size_t i = 0; i < s.length; ++i) {
        const char byte = upper && s.ors[i] ? static_cast<char>(s.bytes[i] & ~s.ors[i]) : s.bytes[i];
        state = html_transition(state, html_class_of(static_cast<unsigned char>(byte)));
        if (!undecided(state)) return false;
    }
    bool reached[HTML_STATE_COUNT] = {};
    reached[state] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (HtmlState from = 0; from < HTML_STATE_COUNT; ++from) {
            if (!reached[from]) continue;
            if (html_transition(from, html_class_of(static_cast<unsigned char>(HTML_TAG_END.bytes[0]))) != HTML_TAG)
                return false;
            for (int byte = 0; byte < 256; ++byte) {
                if (is_end_or_quote(byte)) continue;
                const HtmlState to = html_transition(from, html_class_of(static_cast<unsigned char>(byte)));
                if (!undecided(to)) return false;
                grew = grew || !reached[to];
                reached[to] = true;
            }
        }
    }
    return true;
}

constexpr bool open_tags_are(std::uint64_t starts, std::uint64_t ends, HtmlOpenTags want) {
    const HtmlOpenTags got = open_tags_to_first_ends<64>(starts, ends);
    return got.firsts == want.firsts && got.dropped == want.dropped && got.runs_on == want.runs_on;
}

static_assert(runs_to_its_first_end(HTML_OPEN_SPACE, false) && runs_to_its_first_end(HTML_OPEN_SPACE, true) &&
                  runs_to_its_first_end(HTML_OPEN_SLASH, false) && runs_to_its_first_end(HTML_OPEN_SLASH, true),
              "an open tag without quotes does not end at its first '>'");
static_assert(64 < HTML_TAG_MAX, "a tag inside a step can be too long");
// A start at 0 and one inside its tag, which ends at 5; a '>' before any
// start; a tag at 60 that the step's end cuts.
static_assert(open_tags_are(0b101, 0b100000, {0b1, 0b111110, false}));
static_assert(open_tags_are(0b1000, 0b1000001, {0b1000, 0b1110000, false}));
static_assert(open_tags_are(std::uint64_t{1} << 60, 0, {std::uint64_t{1} << 60, std::uint64_t{7} << 61, true}));
static_assert(open_tags_to_first_ends<16>(1, 0).runs_on && !open_tags_to_first_ends<16>(1, 1 << 15).runs_on);

}  // namespace html_open_tag_checks

}  // namespace br2nl

#endif
