// The filter's output, in-process, for every way a host can hand it the
// input (testing/scan_modes.h).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/reference.h"
#include "testing/scan_modes.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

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
        ASSERT_EQ(reference_br2nl(c.input), c.expected) << c.name;
        EXPECT_EQ(GetParam().scan(c.input), c.expected) << c.name;
    }
}

TEST_P(FilterTest, EveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(GetParam().scan(all + "<br>" + all), all + "\n" + all);
}

// Tag soup: every prefix of both tags, near misses, NULs and high bytes.
std::string random_soup(std::mt19937& rng, std::size_t size) {
    static const char* const kPieces[] = {"<br>", "<BR>", "<Br>", "<b", "<B", "<BR", "<br", "<",
                                          "r>",   ">",    "x",    "\n", "<br >", "\xff", "\x80"};
    std::string s;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces));
    while (s.size() < size) {
        const std::size_t i = pick(rng);
        if (i == std::size(kPieces))
            s += '\0';
        else
            s += kPieces[i];
    }
    s.resize(size);
    return s;
}

TEST_P(FilterTest, GeneratedSoupMatchesTheReference) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 17u, 100u, 4096u, 20000u}) {
            const std::string input = random_soup(rng, size);
            EXPECT_EQ(GetParam().scan(input), reference_br2nl(input)) << "seed " << seed << " size " << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FilterTest, ::testing::ValuesIn(kScanModes), scan_mode_name);

// A refill reads at most 8192 bytes and a default store holds 16384: put a
// tag, a partial tag or a NUL across each of those boundaries.
TEST(ReadBoundaries, TokensStraddlingEveryBoundary) {
    for (std::size_t boundary : {8192u, 16384u, 3u * 8192u}) {
        for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<Br>"s, "\0"s, "<b\0r>"s}) {
            for (std::size_t start = boundary - 5; start <= boundary + 1; ++start) {
                std::string input(start, 'a');
                input += piece;
                input.append(boundary, 'z');
                for (std::size_t end : {start + piece.size(), input.size()}) {
                    const std::string cut = input.substr(0, end);
                    ASSERT_EQ(scan_stream(cut), reference_br2nl(cut))
                        << "boundary " << boundary << " start " << start << " length " << end;
                }
            }
        }
    }
}

TEST(ReadBoundaries, SizesAroundTheBoundaries) {
    std::mt19937 rng(7);
    for (std::size_t boundary : {8192u, 16384u}) {
        for (std::size_t size = boundary - 3; size <= boundary + 3; ++size) {
            const std::string input = random_soup(rng, size);
            ASSERT_EQ(scan_stream(input), reference_br2nl(input)) << "size " << size;
        }
    }
}

TEST(LargeInput, ManyMegabytes) {
    std::mt19937 rng(11);
    const std::string input = random_soup(rng, 6u << 20);
    EXPECT_EQ(scan_stream(input), reference_br2nl(input));
}

}  // namespace
}  // namespace br2nl::testing
