// Every block path against the reference, in every scan mode: the paths
// must write the same bytes as the automaton, wherever a tag, a partial tag
// or a NUL falls relative to a block, the end of a read (8192 bytes), the
// end of the default store (16384) and the end of an in-memory buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "scanner/blocks.h"
#include "scanner/output.h"
#include "testing/reference.h"
#include "testing/scan_modes.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

const BlockPath kPaths[] = {BlockPath::PORTABLE, BlockPath::SSE2, BlockPath::AVX2, BlockPath::AVX512};

class BlockPathTest : public ::testing::TestWithParam<std::tuple<BlockPath, ScanMode>> {
protected:
    void SetUp() override {
        if (!yy_use_block_path(path())) GTEST_SKIP() << yy_block_path_name(path()) << " is not available here";
    }

    static BlockPath path() { return std::get<0>(GetParam()); }

    ::testing::AssertionResult scans_like_the_reference(const std::string& input) {
        const std::string want = reference_br2nl(input);
        const std::string got = std::get<1>(GetParam()).scan(input);
        if (got == want) return ::testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        return ::testing::AssertionFailure() << "input of " << input.size() << " bytes: output of " << got.size()
                                             << " bytes instead of " << want.size() << ", first difference at "
                                             << at;
    }
};

// What a block must tell apart: both tags, their prefixes and near misses,
// NULs inside and around them, and plain bytes.
const std::string kPieces[] = {"<br>", "<BR>", "<",     "<b",    "<br", "<B",      "<BR",   "<Br>", "<bR>",
                               "<<br>", "r>",  "\0"s,   "<\0"s,  "<b\0r>"s, "\n", "\xff<BR>", "plain", "x"};

std::string pieces(std::mt19937& rng, std::size_t size) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string s;
    while (s.size() < size) s += kPieces[pick(rng)];
    s.resize(size);
    return s;
}

TEST_P(BlockPathTest, EveryLengthUpTo200) {
    std::mt19937 rng(1);
    for (std::size_t length = 0; length <= 200; ++length)
        for (int variant = 0; variant < 3; ++variant) ASSERT_TRUE(scans_like_the_reference(pieces(rng, length)));
}

// A tag or a partial tag at every offset from the start of the text, among
// plain bytes, so that it falls at each place in a block of every width and
// at each distance from the end of an in-memory buffer.
TEST_P(BlockPathTest, ATagAtEveryOffset) {
    for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<B"s, "<"s, "\0"s, "<b\0r>"s}) {
        for (std::size_t at = 0; at <= 200; ++at) {
            const std::string text = std::string(at, 'a') + piece;
            ASSERT_TRUE(scans_like_the_reference(text));
            ASSERT_TRUE(scans_like_the_reference(text + std::string(70, 'z')));
        }
    }
}

// Tags at every offset within a block, all in one input: tags that reach
// into the next block, and blocks full of tags.
TEST_P(BlockPathTest, TagsBackToBack) {
    std::string input;
    for (std::size_t gap = 0; gap < 70; ++gap) input += std::string(gap, '.') + (gap % 2 ? "<br>" : "<BR>");
    input += "<br><BR><br><<br>><BR<BR>";
    ASSERT_TRUE(scans_like_the_reference(input));
}

// A tag cut at every position by the end of a read and of the default store.
TEST_P(BlockPathTest, TagsCutByTheReadAndStoreBoundaries) {
    for (std::size_t boundary : {8192u, 16384u}) {
        for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "\0"s}) {
            for (std::size_t start = boundary - 4; start <= boundary; ++start) {
                std::string input(start, 'a');
                input += piece;
                input.append(100, 'z');
                ASSERT_TRUE(scans_like_the_reference(input)) << "boundary " << boundary << " start " << start;
            }
        }
    }
}

// Output is gathered in a buffer of OUTPUT_BUFFER_SIZE bytes, and a copy
// ends where the room ends: let a tag straddle that end at each of its
// offsets.
TEST_P(BlockPathTest, TagsAcrossTheEndOfTheRoomForOutput) {
    for (const char* unit : {"<br>", "a<BR>", "ab<br>"}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string input(offset, 'x');
            while (input.size() < 3 * OUTPUT_BUFFER_SIZE) input += unit;
            ASSERT_TRUE(scans_like_the_reference(input)) << unit << " offset " << offset;
        }
    }
}

TEST_P(BlockPathTest, LongGeneratedInput) {
    std::mt19937 rng(2);
    ASSERT_TRUE(scans_like_the_reference(pieces(rng, 100000)));
}

std::string test_name(const ::testing::TestParamInfo<std::tuple<BlockPath, ScanMode>>& info) {
    return std::string(yy_block_path_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PathsAndModes, BlockPathTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths), ::testing::ValuesIn(kScanModes)), test_name);

}  // namespace
}  // namespace br2nl::testing
