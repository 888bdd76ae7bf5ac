// The filter over generated inputs (testing/generated_inputs.h), on every
// block path and through every scan mode, against the reference: any
// difference is a failure. Hand-picked inputs with their expected output
// are filter_test's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/output.h"
#include "block_paths/tags.h"
#include "testing/block_copiers.h"
#include "testing/generated_inputs.h"
#include "testing/guarded_room.h"
#include "testing/reference.h"
#include "testing/same_bytes.h"
#include "testing/scan_modes.h"

namespace br2nl::testing {
namespace {

::testing::AssertionResult scans_like_the_reference(const ScanMode& mode, const std::string& input) {
    return same_bytes(mode.scan(input), reference_br2nl(input))
           << " (" << mode.name << ", input of " << input.size() << " bytes)";
}

// Every input of `inputs` through `mode`.
void check_all(const ScanMode& mode, const std::vector<LabelledInput>& inputs) {
    for (const LabelledInput& input : inputs) ASSERT_TRUE(scans_like_the_reference(mode, input.text)) << input.label;
}

class DifferentialTest : public ::testing::TestWithParam<std::tuple<Copier, ScanMode>> {
  protected:
    void SetUp() override { use_or_skip(std::get<0>(GetParam())); }

    static void check_all(const std::vector<LabelledInput>& inputs) {
        testing::check_all(std::get<1>(GetParam()), inputs);
    }
};

TEST_P(DifferentialTest, GeneratedInputs) { check_all(generated_inputs()); }

TEST_P(DifferentialTest, EveryLengthUpTo200) { check_all(every_length_up_to_200()); }

// At each place in a block of every width, and at each distance from the
// end of an in-memory buffer.
TEST_P(DifferentialTest, APieceAtEveryOffset) { check_all(a_piece_at_every_offset()); }

// Tags that reach into the next block, and blocks full of tags.
TEST_P(DifferentialTest, TagsBackToBack) { check_all(tags_back_to_back()); }

// A refill reads at most 8192 bytes and a default store holds 16384.
TEST_P(DifferentialTest, TokensStraddlingEveryBoundary) { check_all(tokens_straddling_every_boundary()); }

// A copy ends where the room for gathered output ends.
TEST_P(DifferentialTest, TagsAcrossTheEndOfTheRoomForOutput) {
    check_all(tags_across_the_end_of_the_room_for_output());
}

// Tags that are not tags to a byte scanner, beside tags that are.
TEST_P(DifferentialTest, NulDenseText) { check_all(nul_dense_text()); }

std::string copier_and_mode_name(const ::testing::TestParamInfo<std::tuple<Copier, ScanMode>>& info) {
    return copier_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PathsAndModes, DifferentialTest,
                         ::testing::Combine(::testing::ValuesIn(kCopiers), ::testing::ValuesIn(kScanModes)),
                         copier_and_mode_name);

// Each token at each distance from the sentinel. No block path decides so
// few bytes; they all leave them to the same byte-by-byte copy and the
// automaton.
class ShortInputTest : public ::testing::TestWithParam<ScanMode> {};

TEST_P(ShortInputTest, EveryShortInput) { check_all(GetParam(), every_short_input()); }

INSTANTIATE_TEST_SUITE_P(Modes, ShortInputTest, ::testing::ValuesIn(kScanModes), scan_mode_name);

// Hundreds of refills of the default store, on every path.
class LargeInputTest : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(LargeInputTest, ManyMegabytes) {
    for (const LabelledInput& input : many_megabytes())
        EXPECT_TRUE(scans_like_the_reference(kFiltersOwnMode, input.text)) << input.label;
}

// A block may store up to its whole width, whatever it keeps: with the
// output keeping pace with the input, let a tag fall in each of the last
// blocks before the room for output ends, in memory, where the text goes
// on far past that end.
TEST_P(LargeInputTest, TagsJustBeforeTheOutputFills) {
    const ScanMode in_memory{"scan_bytes", [](const std::string& in) { return scan_memory(in, MemoryBuffer::kCopy); }};
    check_all(in_memory, tags_just_before_the_output_fills());
}

// The copier's own contract, with the room for output exactly as large as
// it is told and a guard page behind it, so that a store past it ends the
// test in every build: for every room up to a few of the widest blocks,
// each at a different place in the tag pattern, what it wrote is the
// reference output of what it read, it read up to the limit or at most
// LOOKAHEAD bytes past it, and it never went past the end of the text.
TEST_P(LargeInputTest, CopierStaysInsideItsRoom) {
    const BlockCopier copy = yy_block_copiers(GetParam().path, GetParam().how)->copy;
    std::mt19937 rng(3);
    for (std::size_t room = 0; room <= 3 * BLOCK_SIZE_MAX + 8; ++room) {
        for (std::size_t text_length : {room, room + 2, room + 100}) {
            // Plain text too: its output keeps pace with the input up to
            // the room's last byte.
            for (std::string text : {pieces(rng, text_length), std::string(text_length, 'x')}) {
                const GuardedRoom out(room);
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
}

// Bytes behind a copier's room for output, which it must leave alone.
const std::string kMarkers(BLOCK_SIZE_MAX, '\xa5');

// The conversions' copier's own contract: for every text up to a few of
// the widest blocks, begun at every byte of it, with the room for output
// exactly the bytes from there on, what it wrote is the reference output
// of those bytes as an input of their own. The bytes before where it
// begins are read, for the last block, but a tag must not begin there.

TEST_P(LargeInputTest, FinalCopierConvertsFromWhereItBegins) {
    const FinalCopier copy_to_end = yy_block_copiers(GetParam().path, GetParam().how)->copy_to_end;
    std::mt19937 rng(5);
    for (std::size_t length = 0; length <= 3 * BLOCK_SIZE_MAX + 8; ++length) {
        std::string text = pieces(rng, length);
        for (std::size_t from = 0; from <= length; ++from) {
            const std::size_t room = length - from;
            // Marker bytes behind the room show a write past it in every
            // build, not only under AddressSanitizer.
            std::string out(room + kMarkers.size(), '\0');
            out.replace(room, kMarkers.size(), kMarkers);
            const std::size_t n = copy_to_end(text.data(), text.data() + from, text.data() + length, out.data());
            ASSERT_LE(n, room) << "length " << length << ", from " << from;
            ASSERT_EQ(out.substr(0, n), reference_br2nl(text.substr(from))) << "length " << length << ", from " << from;
            ASSERT_EQ(out.substr(room), kMarkers) << "written past the room: length " << length << ", from " << from;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LargeInputTest, ::testing::ValuesIn(kCopiers), copier_param_name);

}  // namespace
}  // namespace br2nl::testing
