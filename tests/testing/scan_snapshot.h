// The scanner-wide state, captured so that a test can show an operation
// left it alone.
#ifndef BR2NL_TESTS_SCAN_SNAPSHOT_H
#define BR2NL_TESTS_SCAN_SNAPSHOT_H

#include <ostream>

#include "br2nl.h"
#include "buffer/scan_state.h"

namespace br2nl::testing {

// Constructing one captures the state as it is at that moment.
struct ScanSnapshot {
    YY_BUFFER_STATE current = yy_current_buffer;
    char* scan_position = yy_c_buf_p;
    char hold_char = yy_hold_char;
    int n_chars = yy_n_chars;
    char* text = yytext;
    int leng = yyleng;
    FILE* in = yyin;
    int switched = yy_did_buffer_switch_on_eof;

    bool operator==(const ScanSnapshot&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ScanSnapshot& s) {
    return os << "{current " << s.current << ", position " << static_cast<const void*>(s.scan_position) << ", hold "
              << int{s.hold_char} << ", n_chars " << s.n_chars << ", text " << static_cast<const void*>(s.text)
              << ", leng " << s.leng << ", yyin " << s.in << ", switched " << s.switched << "}";
}

}  // namespace br2nl::testing

#endif
