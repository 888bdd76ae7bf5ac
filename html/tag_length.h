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

// The steps of three bytes in one look-up, since on a long tag each
// look-up waits for the one before: for those bytes' classes c and a
// state s the recogniser steps from, at ((c[0] * C + c[1]) * C + c[2]) * S
// + s, with the state last so that only an addition lies between one
// look-up and the next. It holds the state after the three bytes;
// HTML_JAM where they jam; HTML_TAG where the third ends the tag, and
// HTML_JAM + n where the n-th of the first two does. 17 KB, of which a
// tag reads a few lines: tags of 255 to 257 bytes convert three times as
// fast as with a byte a look-up.
inline constexpr std::size_t HTML_STEP_BYTES = 3;
static_assert(HTML_TAG + 1 == HTML_JAM && HTML_JAM + HTML_STEP_BYTES <= 255,
              "the recogniser's ends are not the states from HTML_TAG on, or overflow a byte");
inline constexpr std::size_t HTML_STEPS_OF_CLASSES = HTML_CLASS_COUNT * HTML_CLASS_COUNT * HTML_CLASS_COUNT;
inline constexpr auto HTML_LONG_STEPS = [] {
    std::array<std::uint8_t, HTML_STEPS_OF_CLASSES * HTML_STATE_COUNT> steps{};
    for (std::size_t classes = 0; classes < HTML_STEPS_OF_CLASSES; ++classes) {
        const HtmlClass c[HTML_STEP_BYTES] = {static_cast<HtmlClass>(classes / HTML_CLASS_COUNT / HTML_CLASS_COUNT),
                                              static_cast<HtmlClass>(classes / HTML_CLASS_COUNT % HTML_CLASS_COUNT),
                                              static_cast<HtmlClass>(classes % HTML_CLASS_COUNT)};
        for (HtmlState from = HTML_START; from < HTML_TAG; ++from) {
            std::uint8_t s = static_cast<std::uint8_t>(from);
            for (std::size_t k = 0; k < HTML_STEP_BYTES && s < HTML_TAG; ++k) {
                s = HTML_STEPS[s][c[k]];
                if (s == HTML_TAG && k + 1 < HTML_STEP_BYTES) s = static_cast<std::uint8_t>(HTML_JAM + k + 1);
            }
            steps[classes * HTML_STATE_COUNT + static_cast<std::size_t>(from)] = s;
        }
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
    const auto class_at = [p](std::size_t i) -> std::size_t { return html_class_of(static_cast<unsigned char>(p[i])); };
    std::size_t s = HTML_START;
    std::size_t i = 0;
    for (; i + HTML_STEP_BYTES <= readable; i += HTML_STEP_BYTES) {
        const std::size_t classes =
            (class_at(i) * HTML_CLASS_COUNT + class_at(i + 1)) * HTML_CLASS_COUNT + class_at(i + 2);
        s = HTML_LONG_STEPS[classes * HTML_STATE_COUNT + s];
        if (s == HTML_TAG) return i + HTML_STEP_BYTES;
        if (s >= HTML_JAM) return s == HTML_JAM ? HTML_NO_TAG : i + (s - HTML_JAM);
    }
    for (; i < readable; ++i) {
        s = HTML_STEPS[s][class_at(i)];
        if (s == HTML_TAG) return i + 1;
        if (s == HTML_JAM) return HTML_NO_TAG;
    }
    return readable == HTML_TAG_MAX || input_ends ? HTML_NO_TAG : HTML_UNDECIDED;
}

}  // namespace br2nl

#endif
