// The conversion of two- and four-byte code units (a wide Python str)
// over each block path, natively and emulated, against plain references
// over char16_t and char32_t: in the default mode the chain of replaces,
// in the HTML mode the rule's reference with every unit above 127 read as
// one byte 128-255, as the module reads it. The inputs are dense in what
// narrowing could confuse: units whose low byte is a tag's byte (U+013C,
// U+FF3C, U+1003C), units that are negative as signed lanes (U+803C, and
// for four bytes 0x8000003C), surrogates, and tags at every place of a
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "block_paths/code_units.h"
#include "python/src/text_units.h"
#include "testing/block_copiers.h"
#include "testing/html_reference.h"

namespace br2nl::testing {
namespace {

using python::Mode;

// The chain of replaces that a str's conversion must equal.
template <class Text>
Text replaced(Text text, const Text& tag, const Text& by) {
    for (std::size_t at = 0; (at = text.find(tag, at)) != Text::npos; at += by.size()) text.replace(at, tag.size(), by);
    return text;
}

template <class Text>
Text reference_default(const Text& in) {
    using C = typename Text::value_type;
    const Text newline(1, C{'\n'});
    return replaced(replaced(in, Text{C{'<'}, C{'b'}, C{'r'}, C{'>'}}, newline), Text{C{'<'}, C{'B'}, C{'R'}, C{'>'}},
                    newline);
}

// The HTML rule's reference over the units, each read as its byte, or as
// 0x80 above 127.
template <class Text>
Text reference_html_units(const Text& in) {
    std::string bytes;
    for (const auto unit : in) bytes += unit < 0x80 ? static_cast<char>(unit) : '\x80';
    Text out;
    for (std::size_t i = 0; i < in.size();) {
        if (const std::size_t length = reference_tag_length(bytes, i)) {
            out += typename Text::value_type{'\n'};
            i += length;
        } else {
            out += in[i++];
        }
    }
    return out;
}

template <class Text>
Text reference(Mode mode, const Text& in) {
    return mode == Mode::HTML ? reference_html_units(in) : reference_default(in);
}

// Pieces of text, a unit or a few each, that the two modes and the
// narrowing tell apart.
std::vector<std::u32string> pieces(bool four_bytes) {
    std::vector<std::u32string> all = {
        U"<br>",
        U"<BR>",
        U"<Br>",
        U"<br",
        U"<BR",
        U"</b",
        U"</B",
        U"<br/>",
        U"</BR >",
        U"<br a=\"",
        U"<br a='x'>",
        U"<",
        U">",
        U"/",
        U"b",
        U"r",
        U"B",
        U"R",
        U"=",
        U"\"",
        U" ",
        U"\n",
        U"a",
        std::u32string(1, U'\0'),
        U"\u0080",
        U"\u00e9",
        U"\u00ff",
        U"\u0100",
        U"\u013c",
        U"\u0162",
        U"\u0172",
        U"\u013e",
        U"\u012f",
        U"\u3c00",
        U"\u803c",
        U"\uff3c",
        U"\uffff",
        std::u32string(1, char32_t{0xd800}),
        std::u32string(1, char32_t{0xdc3c}),
        U"\u013cbr>",
        U"<\u0162r>",
        U"<b\u0172>",
        U"<br\u013e",
    };
    if (four_bytes) {
        for (const char32_t unit : {char32_t{0x1003c}, char32_t{0x10ffff}, char32_t{0x8000003c}, char32_t{0xffffff3c},
                                    char32_t{0x7fff003c}, char32_t{0x10062}})
            all.push_back(std::u32string(1, unit));
    }
    return all;
}

std::vector<std::u32string> inputs(bool four_bytes) {
    const std::vector<std::u32string> kPieces = pieces(four_bytes);
    std::mt19937 rng(36);
    std::vector<std::u32string> all;
    const auto make = [&](std::size_t size, std::size_t plain_in) {
        std::u32string text;
        while (text.size() < size)
            text += rng() % plain_in == 0 ? kPieces[rng() % kPieces.size()] : std::u32string(1, U'a' + rng() % 3);
        text.resize(size);
        return text;
    };
    for (std::size_t size = 0; size <= 300; ++size) {
        all.push_back(make(size, 1));
        all.push_back(make(size, 8));
    }
    for (const std::size_t size : {1000u, 5000u, 70000u}) all.push_back(make(size, 4));
    // A tag at each place of texts of two and three steps and a unit or
    // two, whose last step takes its lookahead from the end, among units
    // that narrow to 0xff.
    for (const std::size_t size : {2 * UNIT_STEP + 2, 3 * UNIT_STEP + 2})
        for (std::size_t at = 0; at + 4 <= size; ++at)
            for (const std::u32string& tag :
                 {std::u32string(U"<br>"), std::u32string(U"</b>"), std::u32string(U"<\u0162r>")}) {
                std::u32string text(size, U'\u20ac');
                text.replace(at, tag.size(), tag);
                all.push_back(text);
            }
    return all;
}

// The units of `text`, at an address even when there are none, as a str's
// storage always has one.
template <class Unit>
std::vector<Unit> units_of(const std::u32string& text) {
    std::vector<Unit> units;
    units.reserve(text.size() + 1);
    units.assign(text.begin(), text.end());
    return units;
}

template <class Text, class Unit>
Text text_of(const Unit* units, std::size_t n) {
    return Text(units, units + n);
}

class CodeUnitsTest : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override {
        copiers_ = yy_code_unit_copiers(GetParam().path, GetParam().how);
        if (!copiers_) GTEST_SKIP() << copier_name(GetParam()) << " does not run on this processor";
    }

    // The whole conversion in either mode, and the copier alone: it leaves
    // less than a step and its lookahead, and what it wrote is the
    // conversion of what it read (the default mode's copier sees whole
    // tags only; the HTML mode's copies units up to a '<' unchanged).
    template <class Text, class Unit>
    void expect_conversions(const std::u32string& input) {
        const std::vector<Unit> in = units_of<Unit>(input);
        const Text text(in.begin(), in.end());
        const auto len = static_cast<std::ptrdiff_t>(in.size());
        for (const Mode mode : {Mode::DEFAULT, Mode::HTML}) {
            const Text expected = reference(mode, text);
            std::vector<Unit> out(in.size() + 1);
            const python::UnitsConverted whole =
                python::convert_units(mode, in.data(), len, true, out.data(), *copiers_);
            ASSERT_EQ(whole.read, len);
            ASSERT_EQ((text_of<Text>(out.data(), static_cast<std::size_t>(whole.written))), expected);

            // Not the end of the input: what is held back, converted as the
            // rest of the input, completes what was written.
            const python::UnitsConverted part =
                python::convert_units(mode, in.data(), len, false, out.data(), *copiers_);
            ASSERT_LT(len - part.read, static_cast<std::ptrdiff_t>(HTML_TAG_MAX));
            const Text rest = reference(mode, text.substr(static_cast<std::size_t>(part.read)));
            ASSERT_EQ(text_of<Text>(out.data(), static_cast<std::size_t>(part.written)) + rest, expected);

            const UnitCopier<Unit> copy = python::unit_copier<Unit>(mode, *copiers_, len);
            const UnitsCopied<Unit> copied = copy(in.data(), in.data() + in.size(), out.data());
            const auto read = static_cast<std::size_t>(copied.in - in.data());
            const Text copied_text = text_of<Text>(out.data(), static_cast<std::size_t>(copied.out - out.data()));
            if (mode == Mode::DEFAULT) {
                ASSERT_LT(in.size() - read, UNIT_STEP + LOOKAHEAD);
                ASSERT_EQ(copied_text, reference_default(text.substr(0, read)));
            } else {
                ASSERT_TRUE(read == in.size() || in.size() - read < UNIT_STEP || in[read] == '<');
                ASSERT_EQ(copied_text, text.substr(0, read));
            }
        }
    }

    // The streamed copier writes what the copier writes, with the output
    // `offset` units into a line, and nothing outside the output's room:
    // a line it streams whole lies inside the output. In place too.
    template <class Unit>
    void expect_streamed_as_cached(const std::u32string& input, std::size_t offset) {
        const std::vector<Unit> in = units_of<Unit>(input);
        const UnitCopiers<Unit>& copiers = copiers_->of_width<Unit>();
        std::vector<Unit> cached(in.size() + 1);
        const UnitsCopied<Unit> expected = copiers.convert(in.data(), in.data() + in.size(), cached.data());

        constexpr Unit kOutside = 0x5a5a;
        constexpr std::size_t kLineUnits = CACHE_LINE / sizeof(Unit);
        std::vector<Unit> room(in.size() + 3 * kLineUnits, kOutside);
        const std::size_t before =
            (kLineUnits - reinterpret_cast<std::uintptr_t>(room.data()) / sizeof(Unit) % kLineUnits) % kLineUnits +
            kLineUnits + offset;
        Unit* const out = room.data() + before;
        const UnitsCopied<Unit> streamed = copiers.convert_streamed(in.data(), in.data() + in.size(), out);
        ASSERT_EQ(streamed.in, expected.in);
        ASSERT_EQ(streamed.out - out, expected.out - cached.data());
        ASSERT_TRUE(std::equal(out, streamed.out, cached.data()));
        const auto untouched = [](auto from, auto to) {
            return std::all_of(from, to, [](Unit unit) { return unit == kOutside; });
        };
        ASSERT_TRUE(untouched(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(before)));
        ASSERT_TRUE(untouched(room.begin() + static_cast<std::ptrdiff_t>(before + in.size()), room.end()));

        std::vector<Unit> in_place = in;
        const UnitsCopied<Unit> copied =
            copiers.convert_streamed(in_place.data(), in_place.data() + in_place.size(), in_place.data());
        ASSERT_EQ(copied.in - in_place.data(), expected.in - in.data());
        ASSERT_EQ(copied.out - in_place.data(), expected.out - cached.data());
        ASSERT_TRUE(std::equal(in_place.data(), copied.out, cached.data()));
    }

    const CodeUnitCopiers* copiers_ = nullptr;
};

TEST_P(CodeUnitsTest, TwoByteUnitsConvertAsTheReferences) {
    for (const std::u32string& input : inputs(false)) {
        expect_conversions<std::u16string, std::uint16_t>(input);
        if (HasFatalFailure()) return;
    }
}

TEST_P(CodeUnitsTest, FourByteUnitsConvertAsTheReferences) {
    for (const std::u32string& input : inputs(true)) {
        expect_conversions<std::u32string, std::uint32_t>(input);
        if (HasFatalFailure()) return;
    }
}

// Each input's output begins at another place in a line, every place in
// turn.
TEST_P(CodeUnitsTest, StreamedConversionsWriteWhatTheOthersDo) {
    const std::vector<std::u32string> two = inputs(false);
    for (std::size_t i = 0; i < two.size(); ++i) {
        expect_streamed_as_cached<std::uint16_t>(two[i], i % (CACHE_LINE / 2));
        if (HasFatalFailure()) return;
    }
    const std::vector<std::u32string> four = inputs(true);
    for (std::size_t i = 0; i < four.size(); ++i) {
        expect_streamed_as_cached<std::uint32_t>(four[i], i % (CACHE_LINE / 4));
        if (HasFatalFailure()) return;
    }
}

// In place, as the copiers' contract allows: the output overwrites the
// input it has read.
TEST_P(CodeUnitsTest, ConvertsInPlace) {
    for (const std::u32string& input : inputs(false)) {
        const std::u16string text(input.begin(), input.end());
        for (const Mode mode : {Mode::DEFAULT, Mode::HTML}) {
            std::vector<std::uint16_t> in_place = units_of<std::uint16_t>(input);
            const python::UnitsConverted converted = python::convert_units(
                mode, in_place.data(), static_cast<std::ptrdiff_t>(in_place.size()), true, in_place.data(), *copiers_);
            ASSERT_EQ((text_of<std::u16string>(in_place.data(), static_cast<std::size_t>(converted.written))),
                      reference(mode, text));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCopier, CodeUnitsTest, ::testing::ValuesIn(kCopiers), copier_param_name);

// A text of `n` units, pieces of 1001 each a tag and plain units, whose
// tags fall at every place of a step in turn; and its conversion.
template <class Text>
std::pair<Text, Text> long_text(std::size_t n) {
    using C = typename Text::value_type;
    Text piece = {C{'<'}, C{'B'}, C{'R'}, C{'>'}};
    for (std::size_t i = 0; piece.size() < 1001; ++i) piece += static_cast<C>(i % 3 == 0 ? 0x20ac : 'a' + i % 26);
    Text text, converted;
    while (text.size() < n) {
        const Text part = piece.substr(0, n - text.size());
        text += part;
        converted += part.size() < 4 ? part : C{'\n'} + part.substr(4);
    }
    return {text, converted};
}

// From STREAMED_FROM bytes of output on, a text converts through the
// streamed copier, and as exactly as below it through the other.
template <class Text, class Unit>
void expect_streamed_from_threshold() {
    const CodeUnitCopiers& copiers = yy_code_unit_copiers_in_use();
    const UnitCopiers<Unit>& of_width = copiers.of_width<Unit>();
    const std::size_t threshold = STREAMED_FROM / sizeof(Unit);
    for (const std::size_t n : {threshold - 1, threshold}) {
        const auto [text, expected] = long_text<Text>(n);
        const std::vector<Unit> in(text.begin(), text.end());
        const auto len = static_cast<std::ptrdiff_t>(n);
        EXPECT_EQ(python::unit_copier<Unit>(Mode::DEFAULT, copiers, len),
                  n < threshold ? of_width.convert : of_width.convert_streamed);
        std::vector<Unit> out(n);
        const python::UnitsConverted converted = python::convert_units(Mode::DEFAULT, in.data(), len, true, out.data());
        ASSERT_EQ(converted.read, len);
        ASSERT_TRUE(text_of<Text>(out.data(), static_cast<std::size_t>(converted.written)) == expected);
    }
}

TEST(CodeUnitsStreamingTest, StreamsFromItsThreshold) {
    expect_streamed_from_threshold<std::u16string, std::uint16_t>();
    expect_streamed_from_threshold<std::u32string, std::uint32_t>();
}

}  // namespace
}  // namespace br2nl::testing
