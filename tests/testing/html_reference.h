// The HTML mode's meaning, written as plainly as possible and apart from
// the library's automaton, as the oracle of the differential tests:
//
//  - a tag is '<', maybe '/', 'b' or 'B', 'r' or 'R', then '>' at once, or
//    whitespace or '/' and attributes up to the first '>' outside a quoted
//    value, read as an HTML parser reads a tag's attributes;
//  - a tag is at most 256 bytes long; a longer one, or one the input ends
//    inside, is no tag: its '<' is copied and the scan goes on behind it;
//  - each tag becomes one newline, every other byte is copied.
#ifndef BR2NL_TESTS_HTML_REFERENCE_H
#define BR2NL_TESTS_HTML_REFERENCE_H

#include <cstddef>
#include <string>

namespace br2nl::testing {

inline constexpr std::size_t kReferenceTagMax = 256;

inline bool reference_is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The length of the tag at `at` in `text`, however long, or 0 when there
// is none (the input ends inside it included).
inline std::size_t reference_tag_length_unbounded(const std::string& text, std::size_t at) {
    std::size_t i = at;
    const auto is = [&](std::size_t k, const char* any_of) {
        return k < text.size() && std::string(any_of).find(text[k]) != std::string::npos;
    };
    if (!is(i, "<")) return 0;
    ++i;
    if (is(i, "/")) ++i;
    if (!is(i, "bB")) return 0;
    ++i;
    if (!is(i, "rR")) return 0;
    ++i;
    if (is(i, ">")) return i + 1 - at;
    if (!is(i, "/") && !(i < text.size() && reference_is_space(text[i]))) return 0;
    const auto space_at = [&](std::size_t k) { return k < text.size() && reference_is_space(text[k]); };
    // One attribute per round: a name, then maybe '=' and a value.
    while (i < text.size()) {
        while (space_at(i) || is(i, "/")) ++i;
        if (i >= text.size()) return 0;
        if (is(i, ">")) return i + 1 - at;
        // The name's first byte may be anything, '=' and quotes included.
        ++i;
        while (i < text.size() && !space_at(i) && !is(i, "/>=")) ++i;
        while (space_at(i)) ++i;
        if (!is(i, "=")) continue;
        ++i;
        while (space_at(i)) ++i;
        if (is(i, "\"'")) {
            const std::size_t close = text.find(text[i], i + 1);
            if (close == std::string::npos) return 0;
            i = close + 1;
        } else {
            while (i < text.size() && !space_at(i) && !is(i, ">")) ++i;
        }
    }
    return 0;
}

// Read in the bound's bytes alone: a tag that does not end within them is
// none, and a text of '<' without a '>' is not read to its end from each.
inline std::size_t reference_tag_length(const std::string& text, std::size_t at) {
    return reference_tag_length_unbounded(text.substr(at, kReferenceTagMax), 0);
}

inline std::string reference_html(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        if (const std::size_t length = reference_tag_length(in, i)) {
            out += '\n';
            i += length;
        } else {
            out += in[i++];
        }
    }
    return out;
}

}  // namespace br2nl::testing

#endif
