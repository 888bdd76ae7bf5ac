// The HTML mode's short tags: the spellings in which real HTML writes
// nearly every line break, which the block paths decide in registers, as
// the default mode decides its two tags, so that only the rare longer
// tags and near misses go to the recogniser (html/tag_length.h).
//
// A candidate (html_candidates.h) that is one of these shapes is that
// tag, as long as the shape, whatever follows: the checks below run the
// recogniser over every case of every shape. A candidate that no shape
// matches is what the recogniser decides, unless it is not even a tag's
// beginning ("<br" or "</br"), and then it is a '<' like any other. The
// shapes hold no '<' past their first byte, so no candidate begins
// inside one and two of them never overlap: each lane is decided alone.
#ifndef BR2NL_BLOCK_PATHS_HTML_SHORT_TAGS_H
#define BR2NL_BLOCK_PATHS_HTML_SHORT_TAGS_H

#include <cstddef>
#include <cstdint>

#include "block_paths/html_candidates.h"
#include "block_paths/tags.h"
#include "html/tag_length.h"

namespace br2nl {

// A spelling compared byte by byte, its letters in either case: those are
// compared with CASE_BIT set, every other byte as it is.
struct HtmlShape {
    char bytes[8];
    std::size_t length;

    constexpr bool folds(std::size_t i) const { return bytes[i] >= 'a' && bytes[i] <= 'z'; }
};

// The beginnings of every tag, which a shape or the recogniser decides.
inline constexpr HtmlShape HTML_OPEN{"<br", 3};
inline constexpr HtmlShape HTML_CLOSE_OPEN{"</br", 4};

// The short tags, by length.
inline constexpr HtmlShape HTML_BR{"<br>", 4};
inline constexpr HtmlShape HTML_BR_SLASH{"<br/>", 5};
inline constexpr HtmlShape HTML_BR_SPACE{"<br >", 5};
inline constexpr HtmlShape HTML_CLOSE_BR{"</br>", 5};
inline constexpr HtmlShape HTML_BR_SPACE_SLASH{"<br />", 6};

inline constexpr std::size_t HTML_SHORT_TAG_MAX = 6;

// The bytes behind a candidate's '<' that the blocks read: the longest
// short tag's.
inline constexpr std::size_t HTML_LOOKAHEAD = HTML_SHORT_TAG_MAX - 1;

// Where in a block short tags of each length begin, and where any tag
// may (`begins`: HTML_OPEN or HTML_CLOSE_OPEN), bit i for the byte at
// p + i. The kernel finds them (html_tags_of() in kernel.h) with the
// lane algebra of each path's compares, Ops::HtmlLanes: shape<S>(p), the
// lanes where the shape S begins, either(a, b), and mask_of(lanes).
struct HtmlTags {
    std::uint64_t four;
    std::uint64_t five;
    std::uint64_t six;
    std::uint64_t begins;
};

namespace html_short_tag_checks {

// Whether the recogniser reads every spelling of `s`, each letter in
// either case, as a tag of exactly its length, or, for a beginning
// (`tag` false), leaves it undecided.
constexpr bool reads_every_case(const HtmlShape& s, bool tag) {
    for (unsigned cases = 0; cases < 1u << s.length; ++cases) {
        char text[8] = {};
        for (std::size_t i = 0; i < s.length; ++i)
            text[i] = static_cast<char>(s.folds(i) && (cases >> i & 1) ? s.bytes[i] - CASE_BIT : s.bytes[i]);
        const std::size_t length = html_tag_length(text, text + s.length, false);
        if (tag ? length != s.length : length != HTML_UNDECIDED) return false;
    }
    return true;
}

constexpr bool holds_one_begin(const HtmlShape& s) {
    if (s.bytes[0] != HTML_BEGIN) return false;
    for (std::size_t i = 1; i < s.length; ++i)
        if (s.bytes[i] == HTML_BEGIN) return false;
    return true;
}

// The candidates "</b" that HTML_CLOSE_OPEN turns down, "</b" and a byte
// other than 'r' or 'R', are no tag: with the candidates' own check
// (html_candidates.h), every tag begins with HTML_OPEN or HTML_CLOSE_OPEN.
constexpr bool close_needs_r() {
    for (int b = 0; b < 256; ++b) {
        const char text[] = {HTML_BEGIN, HTML_SLASH, 'b', static_cast<char>(b)};
        const bool r = folded(text[3]) == HTML_R_FOLDED;
        if ((html_tag_length(text, text + 4, false) == HTML_UNDECIDED) != r) return false;
    }
    return true;
}

static_assert(reads_every_case(HTML_OPEN, false) && reads_every_case(HTML_CLOSE_OPEN, false),
              "a tag's beginning is decided by its bytes alone");
static_assert(reads_every_case(HTML_BR, true) && reads_every_case(HTML_BR_SLASH, true) &&
                  reads_every_case(HTML_BR_SPACE, true) && reads_every_case(HTML_CLOSE_BR, true) &&
                  reads_every_case(HTML_BR_SPACE_SLASH, true),
              "a short tag is not the recogniser's tag of its length");
static_assert(HTML_BR.length == 4 && HTML_BR_SLASH.length == 5 && HTML_BR_SPACE.length == 5 &&
                  HTML_CLOSE_BR.length == 5 && HTML_BR_SPACE_SLASH.length == HTML_SHORT_TAG_MAX,
              "the short tags are not of the lengths that HtmlTagsOf names");
static_assert(holds_one_begin(HTML_BR) && holds_one_begin(HTML_BR_SLASH) && holds_one_begin(HTML_BR_SPACE) &&
                  holds_one_begin(HTML_CLOSE_BR) && holds_one_begin(HTML_BR_SPACE_SLASH),
              "a short tag holds a '<' past its first byte, so two could overlap");
static_assert(close_needs_r(), "\"</b\" and a byte other than 'r' can begin a tag");
static_assert(HTML_BEGIN == TAG_BEGIN, "the packs turn TAG_BEGIN into the newline");

}  // namespace html_short_tag_checks

}  // namespace br2nl

#endif
