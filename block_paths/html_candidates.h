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
#include <cstring>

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
inline constexpr char HTML_END = '>';

constexpr char folded(char byte) { return static_cast<char>(byte | CASE_BIT); }

// Whether three bytes are a candidate's, as the block paths' compares
// tell it lane by lane.
constexpr bool is_html_candidate(char first, char second, char third) {
    return first == HTML_BEGIN && ((folded(second) == HTML_B_FOLDED && folded(third) == HTML_R_FOLDED) ||
                                   (second == HTML_SLASH && folded(third) == HTML_B_FOLDED));
}

// The text that the HTML mode's copiers read, which ends at `end`, the
// input with it where `input_ends`, and the recogniser as they ask it: at
// candidates in the order of the text. Where no '>' lies within
// HTML_TAG_MAX bytes of a candidate, it is no tag, whatever its bytes
// are, and the search for the next '>' is made once for every candidate
// before it: text of candidates without '>' (`<br "x` repeated) would
// otherwise cost HTML_TAG_MAX steps of the automaton a candidate.
class HtmlText {
  public:
    HtmlText(const char* end, bool input_ends) : end_(end), input_ends_(input_ends) {}

    const char* end() const { return end_; }

    // html_tag_length() of the candidate at p, at or behind the one before.
    std::size_t tag_length(const char* p) {
        if (next_end_ == nullptr || next_end_ < p) {
            const void* const end = std::memchr(p, HTML_END, static_cast<std::size_t>(end_ - p));
            next_end_ = end ? static_cast<const char*>(end) : end_;
        }
        if (next_end_ - p >= static_cast<std::ptrdiff_t>(HTML_TAG_MAX)) return HTML_NO_TAG;
        return html_tag_length(p, end_, input_ends_);
    }

  private:
    const char* end_;
    bool input_ends_;
    const char* next_end_ = nullptr;  // the first '>' at or behind the last candidate, or end_
};

// The token at the '<' at `in`: written, and `in` moved behind it; false,
// with nothing done, where the recogniser leaves it undecided. A '<' with
// two bytes behind it in the text that make no candidate is no tag (the
// checks below), and costs the recogniser nothing: in short texts, such
// as a column's cells, most '<' are met here, one by one.
inline bool convert_html_candidate(char*& in, HtmlText& text, char*& out) {
    if (text.end() - in > 2 && !is_html_candidate(in[0], in[1], in[2])) {
        *out++ = *in++;
        return true;
    }
    const std::size_t length = text.tag_length(in);
    if (length == HTML_UNDECIDED) return false;
    *out++ = length == HTML_NO_TAG ? HTML_BEGIN : '\n';
    in += length == HTML_NO_TAG ? 1 : length;
    return true;
}

// Byte by byte, the tokens that begin before `limit`, each '<' a
// candidate: for the few bytes that no block covers. False where it
// stopped at an undecided candidate.
inline bool copy_html_bytes(Copied& c, const char* limit, HtmlText& text) {
    while (c.in < limit) {
        if (*c.in != HTML_BEGIN)
            *c.out++ = *c.in++;
        else if (!convert_html_candidate(c.in, text, c.out))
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
