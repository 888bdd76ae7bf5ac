// Comparing outputs that may be megabytes long.
#ifndef BR2NL_TESTS_SAME_BYTES_H
#define BR2NL_TESTS_SAME_BYTES_H

#include <gtest/gtest.h>

#include <string>

namespace br2nl::testing {

// Whether `got` is `want`; if not, says how long each is and where they
// part, instead of printing both.
inline ::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "output of " << got.size() << " bytes instead of " << want.size()
                                         << ", first difference at output byte " << at;
}

}  // namespace br2nl::testing

#endif
