// The filter's meaning in one line of code: every "<br>" and "<BR>" becomes
// one newline, everything else is copied. The two tags cannot overlap (each
// holds a single '<', at its start), so a left-to-right replacement agrees
// with the scanner's longest match on every input.
#ifndef BR2NL_TESTS_REFERENCE_H
#define BR2NL_TESTS_REFERENCE_H

#include <string>

namespace br2nl::testing {

inline std::string reference_br2nl(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (in.compare(i, 4, "<br>") == 0 || in.compare(i, 4, "<BR>") == 0) {
            out += '\n';
            i += 4;
        } else {
            out += in[i++];
        }
    }
    return out;
}

// `text` without the first bytes of a tag at its end, which only the bytes
// behind them can decide: what a conversion in pieces holds back, and what
// a scan that stops there keeps for the next refill instead of writing (a
// NUL byte of the data is a whole token, copied without asking for more).
// What a scan of `text` must have written before it reads again is the
// reference of this.
inline std::string without_tag_beginning(const std::string& text) {
    for (std::size_t length = 3; length > 0; --length) {
        if (length > text.size()) continue;
        const std::string tail = text.substr(text.size() - length);
        if (std::string("<br>").compare(0, length, tail) == 0 || std::string("<BR>").compare(0, length, tail) == 0)
            return text.substr(0, text.size() - length);
    }
    return text;
}

}  // namespace br2nl::testing

#endif
