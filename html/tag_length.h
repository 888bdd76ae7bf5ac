// The HTML mode's one recogniser: how long the tag at a '<' is, if it is
// one. Every conversion in that mode asks it, at each candidate it finds.
#ifndef BR2NL_HTML_TAG_LENGTH_H
#define BR2NL_HTML_TAG_LENGTH_H

#include <cstddef>

#include "html/tag_tables.h"

namespace br2nl {

// Results of html_tag_length() other than a length; no tag is 0 bytes or
// longer than HTML_TAG_MAX.
inline constexpr std::size_t HTML_NO_TAG = 0;
inline constexpr std::size_t HTML_UNDECIDED = HTML_TAG_MAX + 1;

// The length of the tag that begins at `p`, '<' and '>' included, in the
// text that ends at `end`; HTML_NO_TAG when the bytes there are none; or
// HTML_UNDECIDED when the text ends before they are decided, and the
// input does not end with it (`input_ends` false): then only the bytes
// behind `end` decide. Reads at most HTML_TAG_MAX bytes, so a text of
// HTML_TAG_MAX bytes or more from `p` is always decided, and an undecided
// one is at most HTML_TAG_MAX - 1 bytes long.
constexpr std::size_t html_tag_length(const char* p, const char* end, bool input_ends) {
    const auto available = static_cast<std::size_t>(end - p);
    const std::size_t readable = available < HTML_TAG_MAX ? available : HTML_TAG_MAX;
    HtmlState s = HTML_START;
    for (std::size_t i = 0; i < readable; ++i) {
        s = html_transition(s, html_class_of(static_cast<unsigned char>(p[i])));
        if (s == HTML_TAG) return i + 1;
        if (s == HTML_JAM) return HTML_NO_TAG;
    }
    return readable == HTML_TAG_MAX || input_ends ? HTML_NO_TAG : HTML_UNDECIDED;
}

}  // namespace br2nl

#endif
