// The HTML mode's one recogniser: how long the tag at a '<' is, if it is
// one. Every conversion in that mode asks it, at each candidate it finds.
#ifndef BR2NL_HTML_TAG_LENGTH_H
#define BR2NL_HTML_TAG_LENGTH_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "html/tag_tables.h"

namespace br2nl {

// Results of html_tag_length() other than a length; no tag is 0 bytes or
// longer than HTML_TAG_MAX.
inline constexpr std::size_t HTML_NO_TAG = 0;
inline constexpr std::size_t HTML_UNDECIDED = HTML_TAG_MAX + 1;

// html_transition() for every state that the recogniser steps from and
// every class, unpacked at compile time: a byte costs one look-up, where
// the packed tables' default chain takes up to several, and on a long tag
// each byte waits for the one before.
inline constexpr auto HTML_STEPS = [] {
    std::array<std::array<std::uint8_t, HTML_CLASS_COUNT>, HTML_STATE_COUNT> steps{};
    for (HtmlState s = HTML_START; s < HTML_STATE_COUNT; ++s) {
        if (s == HTML_TAG || s == HTML_JAM) continue;
        for (HtmlClass c = 0; c < HTML_CLASS_COUNT; ++c)
            steps[static_cast<std::size_t>(s)][c] = static_cast<std::uint8_t>(html_transition(s, c));
    }
    return steps;
}();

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
        s = HTML_STEPS[static_cast<std::size_t>(s)][html_class_of(static_cast<unsigned char>(p[i]))];
        if (s == HTML_TAG) return i + 1;
        if (s == HTML_JAM) return HTML_NO_TAG;
    }
    return readable == HTML_TAG_MAX || input_ends ? HTML_NO_TAG : HTML_UNDECIDED;
}

}  // namespace br2nl

#endif
