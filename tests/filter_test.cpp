// The filter's output, in-process, for every way a stream can deliver it:
// a buffer of the default capacity and host buffers too small to hold a
// tag, which must grow.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/reference.h"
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
};

// 0 stands for the default capacity; 1 to 5 force the store to grow.
class FilterTest : public ::testing::TestWithParam<int> {};

TEST_P(FilterTest, HandPickedCases) {
    for (const Case& c : kCases) {
        ASSERT_EQ(reference_br2nl(c.input), c.expected) << c.name;
        EXPECT_EQ(scan_stream(c.input, GetParam()), c.expected) << c.name;
    }
}

TEST_P(FilterTest, EveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(scan_stream(all + "<br>" + all, GetParam()), all + "\n" + all);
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
    std::mt19937 rng(GetParam() + 1);
    for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 17u, 100u, 4096u, 20000u}) {
        const std::string input = random_soup(rng, size);
        EXPECT_EQ(scan_stream(input, GetParam()), reference_br2nl(input)) << "size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Capacities, FilterTest, ::testing::Values(0, 1, 2, 3, 4, 5),
                         [](const auto& param_info) {
                             const int capacity = param_info.param;
                             return capacity ? "capacity" + std::to_string(capacity) : "default"s;
                         });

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
