// Where the HTML mode's block path asks the recogniser (html/tag_length.h):
// at a '<' whose next two bytes are "br" or "/b" in either case. Every
// other '<' of a text with two bytes behind it begins no tag, which the
// automaton proves below, so the block path copies it with the plain
// bytes around it. The prefix is three bytes where real HTML's "<b>" and
// "<body" would make a two-byte one ask the recogniser often.
//
// A '<' with fewer than two bytes before the text's end is asked about
// whatever follows it: only the recogniser knows whether the input's end
// or the next piece decides it.
#ifndef BR2NL_BLOCK_PATHS_HTML_CANDIDATES_H
#define BR2NL_BLOCK_PATHS_HTML_CANDIDATES_H

#include <cstddef>

#include "block_paths/blocks.h"
#include "block_paths/tags.h"
#include "html/tag_length.h"

namespace br2nl {

// The bytes a candidate is compared with: its '<', and its second and
// third bytes with CASE_BIT set, which folds an ASCII letter's two cases
// into one and leaves '/' as it is.
inline constexpr char HTML_BEGIN = '<';
inline constexpr char HTML_SLASH = '/';
inline constexpr char HTML_B_FOLDED = 'b';
inline constexpr char HTML_R_FOLDED = 'r';

constexpr char folded(char byte) { return static_cast<char>(byte | CASE_BIT); }

// Whether three bytes are a candidate's, as the block paths' compares
// tell it lane by lane.
constexpr bool is_html_candidate(char first, char second, char third) {
    return first == HTML_BEGIN && ((folded(second) == HTML_B_FOLDED && folded(third) == HTML_R_FOLDED) ||
                                   (second == HTML_SLASH && folded(third) == HTML_B_FOLDED));
}

// The token at the candidate `in`, in the text that ends at `text_end`:
// written, and `in` moved behind it; false, with nothing done, where the
// recogniser leaves it undecided.
inline bool convert_html_candidate(char*& in, const char* text_end, bool input_ends, char*& out) {
    const std::size_t length = html_tag_length(in, text_end, input_ends);
    if (length == HTML_UNDECIDED) return false;
    *out++ = length == HTML_NO_TAG ? HTML_BEGIN : '\n';
    in += length == HTML_NO_TAG ? 1 : length;
    return true;
}

// Byte by byte, the tokens that begin before `limit` in the text that
// ends at `text_end`, each '<' a candidate: for the few bytes that no
// block covers. False where it stopped at an undecided candidate.
inline bool copy_html_bytes(Copied& c, const char* limit, const char* text_end, bool input_ends) {
    while (c.in < limit) {
        if (*c.in != HTML_BEGIN)
            *c.out++ = *c.in++;
        else if (!convert_html_candidate(c.in, text_end, input_ends, c.out))
            return false;
    }
    return true;
}

namespace html_candidate_checks {

// The automaton after the bytes of `prefix` from its start, or HTML_JAM
// or HTML_TAG as soon as it reaches one.
constexpr HtmlState after(const char* prefix, std::size_t n) {
    HtmlState s = HTML_START;
    for (std::size_t i = 0; i < n && s != HTML_JAM && s != HTML_TAG; ++i)
        s = html_transition(s, html_class_of(static_cast<unsigned char>(prefix[i])));
    return s;
}

constexpr bool undecided(HtmlState s) { return s != HTML_JAM && s != HTML_TAG; }

// No two bytes behind HTML_BEGIN that the compares turn down can go on
// to a tag, and behind every two they take the automaton is still
// undecided: no tag is three bytes long, so the recogniser is asked
// exactly where a tag may begin. The second byte alone decides whether a
// third can make a candidate; then each third byte is tried behind every
// second byte that leaves the automaton undecided.
constexpr bool candidates_are_exactly_the_tags_beginnings() {
    for (int b = 0; b < 256; ++b) {
        const char two[] = {HTML_BEGIN, static_cast<char>(b)};
        const bool may_go_on = folded(two[1]) == HTML_B_FOLDED || two[1] == HTML_SLASH;
        if (undecided(after(two, 2)) != may_go_on) return false;
        if (!may_go_on) continue;
        for (int c = 0; c < 256; ++c) {
            const char three[] = {HTML_BEGIN, two[1], static_cast<char>(c)};
            if (undecided(after(three, 3)) != is_html_candidate(three[0], three[1], three[2])) return false;
        }
    }
    return true;
}

// Only '<' moves the automaton's start anywhere but HTML_JAM.
constexpr bool only_begin_starts_a_tag() {
    for (int byte = 0; byte < 256; ++byte)
        if ((html_transition(HTML_START, html_class_of(static_cast<unsigned char>(byte))) != HTML_JAM) !=
            (byte == static_cast<unsigned char>(HTML_BEGIN)))
            return false;
    return true;
}

static_assert(only_begin_starts_a_tag(), "a byte other than HTML_BEGIN can begin an HTML-mode tag");
static_assert(candidates_are_exactly_the_tags_beginnings(),
              "the block paths' candidates are not the three-byte beginnings of an HTML-mode tag");

}  // namespace html_candidate_checks

}  // namespace br2nl

#endif
