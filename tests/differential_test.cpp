// The filter over generated inputs, on every block path and through every
// scan mode, against the reference: any difference is a failure. The
// inputs put partial tags and NUL bytes everywhere: at each place in a
// block of every width, across the end of the room for gathered output,
// and on the boundaries of a read (8192 bytes), of the default store
// (16384) and of an in-memory buffer. Hand-picked inputs with their
// expected output are filter_test's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/output.h"
#include "scanner/block_kernel.h"
#include "scanner/blocks.h"
#include "testing/reference.h"
#include "testing/scan_modes.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

// Checks `input` through `mode` and, on a difference, says where the
// outputs part, instead of printing both.
::testing::AssertionResult scans_like_the_reference(const ScanMode& mode, const std::string& input) {
    const std::string want = reference_br2nl(input);
    const std::string got = mode.scan(input);
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << mode.name << ": input of " << input.size() << " bytes, output of "
                                         << got.size() << " bytes instead of " << want.size()
                                         << ", first difference at output byte " << at;
}

// What stands between the runs of plain text: every prefix of both tags,
// near misses, and NUL bytes alone and inside tags.
const std::string kBreaks[] = {"<br>", "<BR>", "<", "<b", "<br", "<B", "<BR", "<Br>", "<bR>", "<p>",
                               "<br >", "<<br>", "\0"s, "<\0"s, "<b\0r>"s, "\n", "\xff<br>"};

// Runs of plain bytes, mostly short, some thousands of bytes long, each
// followed by a break.
std::string runs_and_breaks(std::mt19937& rng, std::size_t size) {
    std::geometric_distribution<std::size_t> short_run(0.2);
    std::uniform_int_distribution<std::size_t> long_run(0, 9000);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBreaks) - 1);
    std::string s;
    while (s.size() < size) {
        const std::size_t run = rng() % 8 ? short_run(rng) : long_run(rng);
        for (std::size_t i = 0; i < run; ++i) s += static_cast<char>('a' + i % 26);
        s += kBreaks[pick(rng)];
    }
    s.resize(size);
    return s;
}

// Every byte the automaton tells apart, and one it does not.
std::string tag_bytes(std::mt19937& rng, std::size_t size) {
    static const std::string kAlphabet = "<brBR>\n\0x"s;
    std::string s(size, '\0');
    for (char& c : s) c = kAlphabet[rng() % kAlphabet.size()];
    return s;
}

std::string any_bytes(std::mt19937& rng, std::size_t size) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Random inputs of every generator, at sizes that put their ends on each
// side of the read and store boundaries, through `mode`.
void check_generated_inputs(const ScanMode& mode) {
    const struct {
        const char* name;
        std::string (*generate)(std::mt19937&, std::size_t);
    } kGenerators[] = {{"runs and breaks", runs_and_breaks}, {"tag bytes", tag_bytes}, {"any bytes", any_bytes}};
    const std::size_t kSizes[] = {1,     2,     3,     4,     5,     6,     7,     8,     31,    255,  8189,
                                  8190,  8191,  8192,  8193,  8194,  8195,  16381, 16382, 16383, 16384,
                                  16385, 16386, 16387, 50000};
    for (const auto& generator : kGenerators) {
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 rng(seed);
            for (std::size_t size : kSizes) {
                const std::string input = generator.generate(rng, size);
                ASSERT_TRUE(scans_like_the_reference(mode, input)) << generator.name << ", seed " << seed;
            }
        }
    }
}

// Every copier: each path with the processor's instructions, where it has
// them, and with portable code of the same meaning, which runs anywhere.
struct Copier {
    BlockPath path;
    Instructions how;
};

const Copier kCopiers[] = {
    {BlockPath::PORTABLE, Instructions::NATIVE}, {BlockPath::SSE2, Instructions::NATIVE},
    {BlockPath::AVX2, Instructions::NATIVE},     {BlockPath::AVX512, Instructions::NATIVE},
    {BlockPath::SSE2, Instructions::EMULATED},   {BlockPath::AVX2, Instructions::EMULATED},
    {BlockPath::AVX512, Instructions::EMULATED},
};

std::string copier_name(const Copier& c) {
    return std::string(yy_block_path_name(c.path)) + (c.how == Instructions::EMULATED ? "_emulated" : "");
}

// Makes the scanner use `c`; only a native path may be missing.
void use_or_skip(const Copier& c) {
    if (!yy_use_block_path(c.path, c.how)) GTEST_SKIP() << copier_name(c) << " does not run on this processor";
}

// What a block must tell apart: both tags, their prefixes and near misses,
// NULs inside and around them, and plain bytes.
const std::string kPieces[] = {"<br>", "<BR>", "<",  "<b",     "<br",  "<B",       "<BR",   "<Br>", "<bR>",
                               "<<br>", "r>",  "\0"s, "<\0"s, "<b\0r>"s, "\n", "\xff<BR>", "plain", "x"};

std::string pieces(std::mt19937& rng, std::size_t size) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string s;
    while (s.size() < size) s += kPieces[pick(rng)];
    s.resize(size);
    return s;
}

class DifferentialTest : public ::testing::TestWithParam<std::tuple<Copier, ScanMode>> {
protected:
    void SetUp() override { use_or_skip(std::get<0>(GetParam())); }

    static ::testing::AssertionResult scans_like_the_reference(const std::string& input) {
        return testing::scans_like_the_reference(std::get<1>(GetParam()), input);
    }
};

TEST_P(DifferentialTest, GeneratedInputs) { check_generated_inputs(std::get<1>(GetParam())); }

TEST_P(DifferentialTest, EveryLengthUpTo200) {
    std::mt19937 rng(1);
    for (std::size_t length = 0; length <= 200; ++length)
        for (int variant = 0; variant < 3; ++variant) ASSERT_TRUE(scans_like_the_reference(pieces(rng, length)));
}

// A tag, a partial tag or a NUL at every offset from the start of the text,
// among plain bytes: at each place in a block of every width, and at each
// distance from the end of an in-memory buffer.
TEST_P(DifferentialTest, APieceAtEveryOffset) {
    for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<B"s, "<"s, "\0"s, "<b\0r>"s}) {
        for (std::size_t at = 0; at <= 200; ++at) {
            const std::string text = std::string(at, 'a') + piece;
            ASSERT_TRUE(scans_like_the_reference(text));
            ASSERT_TRUE(scans_like_the_reference(text + std::string(70, 'z')));
        }
    }
}

// Tags at every distance from each other: tags that reach into the next
// block, and blocks full of tags.
TEST_P(DifferentialTest, TagsBackToBack) {
    std::string input;
    for (std::size_t gap = 0; gap < 70; ++gap) input += std::string(gap, '.') + (gap % 2 ? "<br>" : "<BR>");
    input += "<br><BR><br><<br>><BR<BR>";
    ASSERT_TRUE(scans_like_the_reference(input));
}

// A refill reads at most 8192 bytes and a default store holds 16384: put a
// tag, a partial tag or a NUL across each of those boundaries, at every
// position.
TEST_P(DifferentialTest, TokensStraddlingEveryBoundary) {
    for (std::size_t boundary : {8192u, 16384u, 3u * 8192u}) {
        for (const std::string& piece : {"<br>"s, "<BR>"s, "<br"s, "<Br>"s, "\0"s, "<b\0r>"s}) {
            for (std::size_t start = boundary - 5; start <= boundary + 1; ++start) {
                std::string input(start, 'a');
                input += piece;
                input.append(100, 'z');
                for (std::size_t end : {start + piece.size(), input.size()})
                    ASSERT_TRUE(scans_like_the_reference(input.substr(0, end)))
                        << "boundary " << boundary << " start " << start;
            }
        }
    }
}

// A copy ends where the room for gathered output ends: let a tag straddle
// that end at each of its offsets.
TEST_P(DifferentialTest, TagsAcrossTheEndOfTheRoomForOutput) {
    for (const char* unit : {"<br>", "a<BR>", "ab<br>"}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string input(offset, 'x');
            while (input.size() < 3 * OUTPUT_BUFFER_SIZE) input += unit;
            ASSERT_TRUE(scans_like_the_reference(input)) << unit << " offset " << offset;
        }
    }
}

// Text of two-byte characters, as a page saved as UTF-16LE is: every other
// byte a NUL, and tags that are not tags to a byte scanner, beside tags
// that are.
TEST_P(DifferentialTest, NulDenseText) {
    std::mt19937 rng(5);
    std::string utf16;
    for (const char c : pieces(rng, 3000)) {
        utf16 += c;
        utf16 += '\0';
    }
    ASSERT_TRUE(scans_like_the_reference(utf16));
    ASSERT_TRUE(scans_like_the_reference(utf16.substr(1) + "<br>"));
    std::string mixed;
    for (int i = 0; i < 400; ++i) mixed += i % 3 ? "\0\0<br>\0"s : "<\0BR>\0<BR>"s;
    ASSERT_TRUE(scans_like_the_reference(mixed));
}

std::string copier_and_mode_name(const ::testing::TestParamInfo<std::tuple<Copier, ScanMode>>& info) {
    return copier_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PathsAndModes, DifferentialTest,
                         ::testing::Combine(::testing::ValuesIn(kCopiers), ::testing::ValuesIn(kScanModes)),
                         copier_and_mode_name);

// Every input of up to four bytes over the bytes the automaton tells apart:
// each token at each distance from the sentinel. No block path decides so
// few bytes; they all leave them to the same byte-by-byte copy and the
// automaton.
class ShortInputTest : public ::testing::TestWithParam<ScanMode> {};

TEST_P(ShortInputTest, EveryShortInput) {
    static const std::string kAlphabet = "<brBR>\0x"s;
    std::string input;
    for (std::size_t length = 0; length <= 4; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i) count *= kAlphabet.size();
        for (std::size_t n = 0; n < count; ++n) {
            input.clear();
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= kAlphabet.size())
                input += kAlphabet[rest % kAlphabet.size()];
            ASSERT_TRUE(scans_like_the_reference(GetParam(), input));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ShortInputTest, ::testing::ValuesIn(kScanModes), scan_mode_name);

// Hundreds of refills of the default store, on every path.
class LargeInputTest : public ::testing::TestWithParam<Copier> {
protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(LargeInputTest, ManyMegabytes) {
    std::mt19937 rng(11);
    EXPECT_TRUE(scans_like_the_reference(kFiltersOwnMode, runs_and_breaks(rng, 6u << 20)));
    EXPECT_TRUE(scans_like_the_reference(kFiltersOwnMode, tag_bytes(rng, 6u << 20)));
    EXPECT_TRUE(scans_like_the_reference(kFiltersOwnMode, pieces(rng, 6u << 20)));
}

// A block may store up to its whole width, whatever it keeps: with the
// output keeping pace with the input, let a tag fall in each of the last
// blocks before the room for output ends, in memory, where the text goes
// on far past that end.
TEST_P(LargeInputTest, TagsJustBeforeTheOutputFills) {
    const ScanMode in_memory{"scan_bytes", [](const std::string& in) { return scan_memory(in, MemoryBuffer::kCopy); }};
    for (std::size_t k = OUTPUT_BUFFER_SIZE - 36; k < OUTPUT_BUFFER_SIZE; ++k)
        ASSERT_TRUE(scans_like_the_reference(in_memory, std::string(k, 'a') + "<br>" + std::string(100000, 'b')))
            << "tag at " << k;
}

// The copier's own contract, with the room for output exactly as large as
// it is told, so that a store past it is a heap overflow: for every room up
// to a few of the widest blocks, each at a different place in the tag
// pattern, what it wrote is the reference output of what it read, it read
// up to the limit or at most LOOKAHEAD bytes past it, and it never went
// past the end of the text.
TEST_P(LargeInputTest, CopierStaysInsideItsRoom) {
    const BlockCopier copy = yy_block_copier(GetParam().path, GetParam().how);
    std::mt19937 rng(3);
    for (std::size_t room = 0; room <= 3 * BLOCK_SIZE_MAX + 8; ++room) {
        for (std::size_t text_length : {room, room + 2, room + 100}) {
            std::string text = pieces(rng, text_length);
            std::vector<char> out(room);
            const Copied c = copy(text.data(), text.data() + room, text.data() + text.size(), out.data());
            const auto read = static_cast<std::size_t>(c.in - text.data());
            ASSERT_LE(read, text.size()) << "room " << room;
            ASSERT_LE(read, room + LOOKAHEAD) << "room " << room;
            if (read < room) {
                ASSERT_EQ(text[read], TAG_BEGIN) << "stopped at a byte it decides, room " << room;
            }
            ASSERT_EQ(std::string(out.data(), c.out), reference_br2nl(text.substr(0, read))) << "room " << room;
        }
    }
}

std::string copier_param_name(const ::testing::TestParamInfo<Copier>& info) { return copier_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Paths, LargeInputTest, ::testing::ValuesIn(kCopiers), copier_param_name);

}  // namespace
}  // namespace br2nl::testing
