// Misuse of the conversion calls, in each mode: a null pointer that a call
// would read or write through, and a stream that claims to hold more than
// its room, are reported as BR2NL_MISUSE and change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "br2nl.h"
#include "testing/conversions.h"

namespace br2nl::testing {
namespace {

// Each mode's calls, and what its misuse is tried on: `kHolding`, whose
// conversion writes its first byte and holds back the rest, the start of
// a tag that `kRest` ends; counts of held bytes beyond the stream's room,
// the highest its count can hold among them; and `kTag`, whose conversion
// is "a\n".
struct DefaultMisuse : DefaultMode {
    static constexpr std::string_view kHolding = "a<b";
    static constexpr std::string_view kRest = "r>";
    static constexpr decltype(Stream::held_count) kOverfull[] = {BR2NL_HELD_MAX + 1, 200, 255};
    static constexpr std::string_view kTag = "a<br>";
};

struct HtmlMisuse : HtmlMode {
    static constexpr std::string_view kHolding = "a<br ";
    static constexpr std::string_view kRest = "/>";
    static constexpr decltype(Stream::held_count) kOverfull[] = {BR2NL_HTML_HELD_MAX + 1, 1000, 65535};
    static constexpr std::string_view kTag = "a<br/>";
};

template <typename Mode>
class ConvertMisuse : public ::testing::Test {};

using Modes = ::testing::Types<DefaultMisuse, HtmlMisuse>;
// No name generator: CTest names a typed test after its type only where
// GoogleTest numbers the instances.
TYPED_TEST_SUITE(ConvertMisuse, Modes);

// Nothing changes: the stream's held bytes stay for the next proper call.
TYPED_TEST(ConvertMisuse, NullPointersAreReportedAndChangeNothing) {
    using Mode = TypeParam;
    const char* const in = Mode::kHolding.data();
    const std::size_t len = Mode::kHolding.size();
    const char* const rest = Mode::kRest.data();
    char out[8] = "unset";
    EXPECT_EQ(Mode::convert(nullptr, in, len), BR2NL_MISUSE);
    EXPECT_EQ(Mode::convert(out, nullptr, len), BR2NL_MISUSE);
    EXPECT_EQ(Mode::convert(nullptr, nullptr, 0), 0u);
    EXPECT_STREQ(out, "unset");

    Mode::stream_init(nullptr);
    EXPECT_EQ(Mode::stream_convert(nullptr, out, in, len), BR2NL_MISUSE);
    EXPECT_EQ(Mode::stream_convert(nullptr, nullptr, nullptr, 0), BR2NL_MISUSE);
    EXPECT_EQ(Mode::stream_finish(nullptr, out), BR2NL_MISUSE);

    typename Mode::Stream stream;
    Mode::stream_init(&stream);
    ASSERT_EQ(Mode::stream_convert(&stream, out, in, len), 1u);  // "a", holding the rest
    EXPECT_EQ(Mode::stream_convert(&stream, nullptr, rest, 2), BR2NL_MISUSE);
    EXPECT_EQ(Mode::stream_convert(&stream, out, nullptr, 2), BR2NL_MISUSE);
    EXPECT_EQ(Mode::stream_convert(&stream, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(Mode::stream_finish(&stream, nullptr), BR2NL_MISUSE);
    ASSERT_EQ(Mode::stream_convert(&stream, out, rest, 2), 1u);
    EXPECT_EQ(out[0], '\n');
    EXPECT_EQ(Mode::stream_finish(&stream, out), 0u);
}

// A stream whose count of held bytes is beyond its room, as one never
// initialised or overwritten may be, is misuse on every call until it is
// initialised; nothing is written, and `out` has room for just what a
// sound stream would write, so AddressSanitizer sees a copy past it too.
TYPED_TEST(ConvertMisuse, AStreamHoldingMoreThanItsRoomIsReportedAndChangesNothing) {
    using Mode = TypeParam;
    for (const auto count : Mode::kOverfull) {
        typename Mode::Stream stream;
        std::memset(stream.held, '<', sizeof stream.held);
        stream.held_count = count;
        std::vector<char> out(2 + Mode::kHeldMax, 'u');
        const std::vector<char> unset = out;
        EXPECT_EQ(Mode::stream_convert(&stream, out.data(), "r>", 2), BR2NL_MISUSE) << int{count};
        EXPECT_EQ(Mode::stream_convert(&stream, out.data(), "", 0), BR2NL_MISUSE) << int{count};
        EXPECT_EQ(Mode::stream_finish(&stream, out.data()), BR2NL_MISUSE) << int{count};
        EXPECT_EQ(out, unset) << int{count};
        EXPECT_EQ(stream.held_count, count);

        Mode::stream_init(&stream);
        EXPECT_EQ(Mode::stream_convert(&stream, out.data(), Mode::kTag.data(), Mode::kTag.size()), 2u);
        EXPECT_EQ(std::string(out.data(), 2), "a\n");
    }
}

}  // namespace
}  // namespace br2nl::testing
