// Inputs that several suites share.
#ifndef BR2NL_TESTS_BYTES_H
#define BR2NL_TESTS_BYTES_H

#include <string>

namespace br2nl::testing {

// The 256 byte values in order, NUL first.
inline std::string every_byte_value() {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    return all;
}

}  // namespace br2nl::testing

#endif
