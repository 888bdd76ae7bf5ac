// The HTML mode's conversion calls against the plain reference of the rule,
// on every block path, natively where the processor has it and emulated:
// whole, in place, and through every split of a stream, on inputs dense
// in what the rule tells apart. Short inputs are cut in every way, longer
// ones at every single position or at random; after each piece, the
// stream holds back no more than one undecided tag.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "br2nl.h"
#include "html/tag_length.h"
#include "testing/block_copiers.h"
#include "testing/conversions.h"
#include "testing/cuts.h"
#include "testing/html_examples.h"
#include "testing/html_reference.h"
#include "testing/same_bytes.h"

namespace br2nl::testing {
namespace {

// Text made of what the rule tells apart: the short tags, openings and
// near misses of the tag, quotes, '=', '/', whitespace, '>' and '<', NUL, bytes 128-255, and
// now and then a tag close to the length bound or a run of plain bytes.
std::string html_pieces(std::mt19937& rng, std::size_t size) {
    static const std::vector<std::string> kPieces = {
        "<br",     "<BR",
        "</b",     "<Br",
        "<br>",    "<br/>",
        "</BR >",  "<brx",
        "< br",    "<",
        ">",       "/",
        "=",       "\"",
        "'",       " ",
        "\t",      "\n",
        "\r",      "\f",
        "\v",      "a",
        "b",       "r",
        "clear",   std::string(1, '\0'),
        "\x80",    "\xe9",
        "\xff",    "<br a=\"",
        "<br a='", "<br a=x",
        "=\"",     "='",
        "<br />",  "</bR>",
        "<bR >",   "<Br/ >",
        "</b>",    "<br /",
    };
    std::string text;
    while (text.size() < size) {
        const unsigned roll = rng() % 100;
        if (roll == 0) {
            text += html_tag_of_length(250 + rng() % 10);
        } else if (roll == 1) {
            text += std::string(rng() % 3000, 'p');
        } else {
            text += kPieces[rng() % kPieces.size()];
        }
    }
    text.resize(size);
    return text;
}

struct Input {
    std::string label;
    std::string text;
};

std::vector<Input> inputs() {
    std::vector<Input> all;
    std::mt19937 rng(35);
    for (std::size_t size = 0; size <= 40; ++size)
        for (int i = 0; i < 20; ++i) all.push_back({"pieces of " + std::to_string(size), html_pieces(rng, size)});
    for (const std::size_t size : {300u, 1000u, 5000u, 70000u, 1u << 20})
        for (int i = 0; i < 3; ++i) all.push_back({"pieces of " + std::to_string(size), html_pieces(rng, size)});
    // Tags of 200 bytes and around the bound, back to back and apart.
    for (const std::size_t length : {200u, 255u, 256u, 257u}) {
        const std::string tag = html_tag_of_length(length);
        all.push_back({"tags of " + std::to_string(length), "a" + tag + tag + "b<br>" + tag});
    }
    return all;
}

// Every way to cut a text of up to 10 bytes; a text up to 600 bytes cut
// in two at every position, which puts every place of a 256-byte tag at
// the cut, and in pieces of one to five bytes; a longer one at random,
// into pieces from none to 64 KiB.
Cuts cuts(std::size_t size, std::mt19937& rng) {
    if (size <= 10) {
        Cuts all;
        for (unsigned mask = 0; mask < (1u << size); mask += 2) {
            std::vector<std::size_t> sizes;
            std::size_t start = 0;
            for (std::size_t at = 1; at <= size; ++at) {
                if (at == size || (mask >> at & 1)) {
                    sizes.push_back(at - start);
                    start = at;
                }
            }
            all.push_back(sizes);
        }
        return all;
    }
    return size <= 600 ? cuts_in_two_and_small_pieces(size) : random_cuts(size, 3, 300, rng);
}

// After each piece the stream holds one undecided tag at most: bytes
// from a '<' that the recogniser cannot decide yet. What it wrote so far,
// and what ending the input there would add, is the conversion of the
// text so far as a whole input.
void expect_holding_only_an_undecided_tag(const br2nl_html_stream& stream, const PieceOutputs& outputs,
                                          const std::string& so_far) {
    const std::size_t held = stream.held_count;
    ASSERT_LE(held, std::size_t{BR2NL_HTML_HELD_MAX});
    if (held > 0) {
        ASSERT_EQ(html_tag_length(stream.held, stream.held + held, false), HTML_UNDECIDED)
            << ::testing::PrintToString(std::string(stream.held, held));
    }
    br2nl_html_stream ended = stream;
    char rest[BR2NL_HTML_HELD_MAX];
    const std::size_t n = br2nl_html_stream_finish(&ended, rest);
    ASSERT_TRUE(same_bytes(joined(outputs) + std::string(rest, n), reference_html(so_far)));
}

class HtmlConvertTest : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(HtmlConvertTest, WritesWhatTheReferenceWrites) {
    std::mt19937 rng(7);
    for (const Input& input : inputs()) {
        const std::string& text = input.text;
        const std::string want = reference_html(text);
        ASSERT_TRUE(same_bytes(convert_whole<HtmlMode>(text), want)) << input.label << ", whole";
        ASSERT_TRUE(same_bytes(convert_whole_in_place<HtmlMode>(text), want)) << input.label << ", whole in place";
        for (const std::vector<std::size_t>& sizes : cuts(text.size(), rng)) {
            const std::string pieces = std::to_string(sizes.size()) + " pieces, the first of " +
                                       std::to_string(sizes.empty() ? 0 : sizes[0]) + " bytes";
            const bool check_each = text.size() <= 600;
            const auto after_each = [&](const br2nl_html_stream& stream, const PieceOutputs& outputs, std::size_t at) {
                if (check_each) expect_holding_only_an_undecided_tag(stream, outputs, text.substr(0, at));
            };
            ASSERT_TRUE(same_bytes(joined(convert_in_pieces<HtmlMode>(text, sizes, after_each)), want))
                << input.label << ", " << pieces;
            ASSERT_FALSE(HasFatalFailure()) << input.label << ", " << pieces;
            ASSERT_TRUE(same_bytes(convert_in_pieces_in_place<HtmlMode>(text, sizes), want))
                << input.label << ", " << pieces << " in place";
        }
    }
}

// Each of a few tokens at every place of plain texts of up to two AVX-512
// steps and their lookahead: every place relative to a block's end, a
// step's end and the text's end, where the blocks hand over to the last
// block and the recogniser meets the end. Cut at the token, in it and
// behind it, where a piece's end may leave it undecided.
TEST_P(HtmlConvertTest, ATokenAtEveryPlaceOfABlockAndOfTheEnd) {
    const std::string kTokens[] = {"<br/>",
                                   "<bR />",
                                   "</BR>",
                                   "<br >",
                                   "</Br a='>'>",
                                   "<br/></Br a='>'>",
                                   "<b",
                                   "</",
                                   "<",
                                   "<x<bR\t>",
                                   std::string(1, '\0'),
                                   "<br x<BR/ y=z <br>>",
                                   "<Br/ a=\"",
                                   "<br " + std::string(70, 'v') + ">"};
    for (std::size_t size = 0; size <= 2 * 64 + 8; ++size) {
        for (const std::string& token : kTokens) {
            for (std::size_t at = 0; at <= size; ++at) {
                std::string text(size, 'p');
                text.insert(at, token);
                const std::string want = reference_html(text);
                const std::string label = ::testing::PrintToString(token) + " at " + std::to_string(at) + " of " +
                                          std::to_string(text.size());
                ASSERT_TRUE(same_bytes(convert_whole<HtmlMode>(text), want)) << label;
                ASSERT_TRUE(same_bytes(convert_whole_in_place<HtmlMode>(text), want)) << label << ", in place";
                for (const std::size_t cut : {at, at + 1, at + token.size() - 1, at + token.size()}) {
                    const std::vector<std::size_t> sizes = {cut, text.size() - cut};
                    ASSERT_TRUE(same_bytes(joined(convert_in_pieces<HtmlMode>(text, sizes)), want))
                        << label << ", cut at " << cut;
                    ASSERT_TRUE(same_bytes(convert_in_pieces_in_place<HtmlMode>(text, sizes), want))
                        << label << ", cut at " << cut << " in place";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HtmlConvertTest, ::testing::ValuesIn(kCopiers), copier_param_name);

// Ending the input converts the held bytes as its end: their '<' is no
// tag, a tag behind it still is; and the stream starts afresh.
TEST(HtmlConvertStream, FinishConvertsTheHeldBytesAsTheEndAndStartsAfresh) {
    br2nl_html_stream stream;
    br2nl_html_stream_init(&stream);
    std::vector<char> out(BR2NL_HTML_HELD_MAX + 16);
    const std::string open = "x<br a=\"y <br> z";
    ASSERT_EQ(br2nl_html_stream_convert(&stream, out.data(), open.data(), open.size()), 1u);
    ASSERT_EQ(stream.held_count, open.size() - 1);
    const std::size_t n = br2nl_html_stream_finish(&stream, out.data());
    EXPECT_EQ(std::string(out.data(), n), "<br a=\"y \n z");
    ASSERT_EQ(br2nl_html_stream_convert(&stream, out.data(), "\">", 2), 2u);
    EXPECT_EQ(std::string(out.data(), 2), "\">");
}

}  // namespace
}  // namespace br2nl::testing
