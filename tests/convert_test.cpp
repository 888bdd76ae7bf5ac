// The conversion calls against the scanner: on every block path, for every
// input of the differential tests (testing/generated_inputs.h), the
// one-shot br2nl_convert() and br2nl_stream_convert() in pieces must write
// exactly what yylex() writes for the same bytes through yy_scan_bytes(),
// in place and out of place. Short inputs are cut at every position, and
// after each piece the output must be all of the input so far but the
// first bytes of a tag at its end; long ones are cut at random. Every
// input and every output lies in a heap block of exactly the size the
// contract names, so that AddressSanitizer sees a byte read or written
// past it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "br2nl.h"
#include "testing/block_copiers.h"
#include "testing/conversions.h"
#include "testing/cuts.h"
#include "testing/generated_inputs.h"
#include "testing/reference.h"
#include "testing/same_bytes.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

// Ways to cut a text of `size` bytes. A short one is cut in two at every
// position and into pieces of one to five bytes, which put every tag
// across two, three or four pieces. A long one is cut at random, into
// pieces from none to 64 KiB.
Cuts cuts(std::size_t size, std::mt19937& rng) {
    return size <= 200 ? cuts_in_two_and_small_pieces(size) : random_cuts(size, 2, 64, rng);
}

class ConvertTest : public ::testing::TestWithParam<std::tuple<Copier, InputFamily>> {
  protected:
    void SetUp() override { use_or_skip(std::get<0>(GetParam())); }
};

TEST_P(ConvertTest, WritesWhatTheScannerWrites) {
    std::mt19937 rng(7);
    for (const LabelledInput& input : std::get<1>(GetParam()).make()) {
        const std::string& text = input.text;
        const std::string want = scan_memory(text, MemoryBuffer::kCopy);
        ASSERT_TRUE(same_bytes(convert_whole<DefaultMode>(text), want)) << input.label << ", whole";
        ASSERT_TRUE(same_bytes(convert_whole_in_place<DefaultMode>(text), want)) << input.label << ", whole in place";
        for (const std::vector<std::size_t>& sizes : cuts(text.size(), rng)) {
            const std::string pieces = std::to_string(sizes.size()) + " pieces, the first of " +
                                       std::to_string(sizes.empty() ? 0 : sizes[0]) + " bytes";
            const PieceOutputs outputs = convert_in_pieces<DefaultMode>(text, sizes);
            ASSERT_TRUE(same_bytes(joined(outputs), want)) << input.label << ", " << pieces;
            ASSERT_TRUE(same_bytes(convert_in_pieces_in_place<DefaultMode>(text, sizes), want))
                << input.label << ", " << pieces << " in place";
            if (text.size() > 200) continue;
            // What the pieces so far wrote holds back a tag's first bytes
            // at their end, and nothing else.
            std::string so_far;
            std::size_t at = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                so_far += outputs[i];
                at += sizes[i];
                ASSERT_TRUE(same_bytes(so_far, reference_br2nl(without_tag_beginning(text.substr(0, at)))))
                    << input.label << ", " << pieces << ", after piece " << i;
            }
        }
    }
}

std::string copier_and_family_name(const ::testing::TestParamInfo<std::tuple<Copier, InputFamily>>& info) {
    return copier_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PathsAndInputs, ConvertTest,
                         ::testing::Combine(::testing::ValuesIn(kCopiers), ::testing::ValuesIn(kInputFamilies)),
                         copier_and_family_name);

// The input ends 1 to 3 bytes into a tag whose other bytes lie in memory
// right behind it, where the text's last block must not look: converted
// whole, in place or not, its bytes come out unchanged. The lengths put
// that block in every width's last block and in the narrower copiers that
// a text shorter than a block goes to.
class ConvertEndTest : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(ConvertEndTest, ATagCutByTheEndOfTheInputIsNoTag) {
    for (const std::size_t plain : {20u, 40u, 70u}) {
        for (const char* tag : {"<br>", "<BR>"}) {
            const std::string whole = std::string(plain, 'x') + tag;
            for (std::size_t cut = 1; cut < 4; ++cut) {
                const std::size_t len = plain + cut;
                const std::string want = whole.substr(0, len);
                std::vector<char> out(len);
                ASSERT_EQ(written(out, br2nl_convert(out.data(), whole.data(), len)), want) << plain << " + " << cut;
                std::vector<char> in_place(whole.begin(), whole.end());
                ASSERT_EQ(br2nl_convert(in_place.data(), in_place.data(), len), len);
                ASSERT_EQ(std::string(in_place.data(), len), want) << plain << " + " << cut << ", in place";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvertEndTest, ::testing::ValuesIn(kCopiers), copier_param_name);

// Ending the input releases the held bytes as they are, and leaves the
// stream ready for a new input, in which nothing of the old one is held.
TEST(ConvertStream, FinishReleasesTheHeldBytesAndStartsAfresh) {
    br2nl_stream stream;
    br2nl_stream_init(&stream);
    char out[8];
    ASSERT_EQ(br2nl_stream_convert(&stream, out, "x<BR", 4), 1u);
    ASSERT_EQ(br2nl_stream_finish(&stream, out), 3u);
    EXPECT_EQ(std::string(out, 3), "<BR");
    ASSERT_EQ(br2nl_stream_convert(&stream, out, ">", 1), 1u);
    EXPECT_EQ(out[0], '>');
    EXPECT_EQ(br2nl_stream_finish(&stream, out), 0u);
}

}  // namespace
}  // namespace br2nl::testing
