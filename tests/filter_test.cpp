// The filter's output for hand-picked inputs, in-process, for every way a
// host can hand it the input (testing/scan_modes.h). Generated inputs and
// the read boundaries are differential_test's.
#include <gtest/gtest.h>

#include <string>

#include "testing/bytes.h"
#include "testing/reference.h"
#include "testing/scan_modes.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

// One hand-written example. The name serves only to label a failure, so rows can be added or
// reordered freely.
struct Case {
    const char* name;
    // A std::string can hold NUL bytes, but a plain literal converts only up to its first one.
    // Rows with a NUL therefore need the s suffix: "a\0b"s is three bytes, without it just "a".
    std::string input;
    std::string expected;
};

// Only the all-lowercase and all-uppercase tags become a newline; near misses pass through
// unchanged. In "<<br>" the first '<' is kept and the tag behind it still matches, giving "<\n".
const Case kCases[] = {
    {"empty", "", ""},
    {"tag between bytes", "a<br>b", "a\nb"},
    {"both spellings", "<br><BR>x", "\n\nx"},
    {"mixed case", "<Br><bR><bR>", "<Br><bR><bR>"},
    {"space inside", "<br >< br>", "<br >< br>"},
    {"double open", "<<br>", "<\n"},
    {"other tag", "<p>", "<p>"},
    {"partial at end upper", "<BR", "<BR"},
    {"partial at end lower", "<b", "<b"},
    {"lone open at end", "<", "<"},
    {"newlines", "\n<br>\n", "\n\n\n"},
    {"NUL between", "a\0b"s, "a\0b"s},
    {"NUL first and last", "\0<br>\0"s, "\0\n\0"s},
    {"NUL inside tag", "<b\0r>"s, "<b\0r>"s},
    {"NUL after open", "<\0br>"s, "<\0br>"s},
    {"two NULs", "\0\0"s, "\0\0"s},
    {"NUL only", "\0"s, "\0"s},
    {"high bytes", "\x80<br>\xff\xfe", "\x80\n\xff\xfe"},
    {"tag after jam", "<bx<br>", "<bx\n"},
    {"greater than alone", ">>", ">>"},
    // Where a run of one-byte tokens ends, and where it goes on.
    {"run then tag", "plain text<br>more", "plain text\nmore"},
    {"run into NUL", "abc\0def"s, "abc\0def"s},
    {"run into partial tag at end", "abc<br", "abc<br"},
    {"run across jamming opens", "a<p>b<>c<<d< <\n", "a<p>b<>c<<d< <\n"},
    {"run into open then tag", "x<<br>y", "x<\ny"},
    {"open before NUL", "a<\0br>"s, "a<\0br>"s},
    {"open at end", "abc<", "abc<"},
    {"open before open before tag", "<<<BR>", "<<\n"},
    {"tags between runs", "<p><br><i><BR>", "<p>\n<i>\n"},
};

class FilterTest : public ::testing::TestWithParam<ScanMode> {};

TEST_P(FilterTest, HandPickedCases) {
    for (const Case& c : kCases) {
        // Checks the reference against the same expectation, since differential_test relies on it.
        // A mismatch here stops the test, while a wrong scan is reported and the remaining cases
        // still run.
        ASSERT_EQ(reference_br2nl(c.input), c.expected) << c.name;
        EXPECT_EQ(GetParam().scan(c.input), c.expected) << c.name;
    }
}

TEST_P(FilterTest, EveryByteValue) {
    const std::string all = every_byte_value();
    // The tag sits between two full sets, so each byte value is scanned both before and after a
    // replacement.
    EXPECT_EQ(GetParam().scan(all + "<br>" + all), all + "\n" + all);
}

INSTANTIATE_TEST_SUITE_P(Modes, FilterTest, ::testing::ValuesIn(kScanModes), scan_mode_name);

}  // namespace
}  // namespace br2nl::testing
