// What a fatal error leaves on standard error, for death tests.
#ifndef BR2NL_TESTS_FATAL_MESSAGE_H
#define BR2NL_TESTS_FATAL_MESSAGE_H

#include <string>

namespace br2nl::testing {

// A regular expression that matches `message` and its newline, and nothing
// else: a death test's standard error must hold the one line.
inline std::string only_line(const std::string& message) {
    std::string re = "^";
    for (const char c : message) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "\n$";
}

}  // namespace br2nl::testing

#endif
