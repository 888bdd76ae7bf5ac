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

}  // namespace br2nl::testing

#endif
