// The HTML mode's recogniser against the plain reference of the rule, and
// the rule's examples against the reference and every conversion call on
// every block path.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "html/tag_length.h"
#include "testing/block_copiers.h"
#include "testing/conversions.h"
#include "testing/html_examples.h"
#include "testing/html_reference.h"

namespace br2nl::testing {
namespace {

class HtmlExamplesTest : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(HtmlExamplesTest, TheReferenceAndEveryCallAgree) {
    for (const HtmlExample& example : html_examples()) {
        const std::string& in = example.in;
        ASSERT_EQ(reference_html(in), example.out) << "reference, " << in;
        EXPECT_EQ(convert_whole<HtmlMode>(in), example.out) << in;
        EXPECT_EQ(convert_whole_in_place<HtmlMode>(in), example.out) << in << ", in place";
        for (std::size_t cut = 0; cut <= in.size(); ++cut) {
            const std::vector<std::size_t> sizes = {cut, in.size() - cut};
            EXPECT_EQ(joined(convert_in_pieces<HtmlMode>(in, sizes)), example.out) << in << ", cut at " << cut;
            EXPECT_EQ(convert_in_pieces_in_place<HtmlMode>(in, sizes), example.out) << in << ", cut at " << cut;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HtmlExamplesTest, ::testing::ValuesIn(kCopiers), copier_param_name);

// Bytes that lead every state of the recogniser somewhere else, and two
// that are ordinary everywhere.
const std::string kAlphabet("</bR =\"'>x\0\xe9\n", 13);

// Ends that decide a tag the bytes before them leave open, whatever state
// those bytes left: a closing quote of either kind, the rest of a name.
const char* const kEndings[] = {">", "\">", "'>", "r>", "br>", "<br>", "x>"};

// Checks the recogniser at the start of `text`, as the end of the input
// and as a piece that more may follow.
void expect_agreement(const std::string& text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const std::size_t whole = reference_tag_length(text, 0);
    ASSERT_EQ(html_tag_length(begin, end, true), whole)
        << "at the end of the input: " << ::testing::PrintToString(text);
    const std::size_t open = html_tag_length(begin, end, false);
    if (open == HTML_UNDECIDED) {
        // The bytes so far decide nothing: no tag ends in them, and some
        // ending makes them one.
        ASSERT_EQ(whole, 0u) << ::testing::PrintToString(text);
        bool some_ending_makes_a_tag = false;
        for (const char* ending : kEndings) some_ending_makes_a_tag |= reference_tag_length(text + ending, 0) > 0;
        ASSERT_TRUE(some_ending_makes_a_tag || text.size() + 3 > HTML_TAG_MAX) << ::testing::PrintToString(text);
        return;
    }
    // Decided: so it stays, whatever follows.
    ASSERT_EQ(open, whole) << ::testing::PrintToString(text);
    for (const char* ending : kEndings)
        ASSERT_EQ(reference_tag_length(text + ending, 0), whole) << ::testing::PrintToString(text) << " + " << ending;
}

// Every text up to 4 bytes over the alphabet, alone and behind each
// opening of a tag: all the recogniser's states, in every order.
TEST(HtmlTagLength, AgreesWithTheReferenceOnEveryShortText) {
    std::vector<std::string> texts = {""};
    for (int length = 0; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            expect_agreement(text);
            for (const char* opening : {"<br", "</B", "<Br a=", "<br a=\"", "<br a='x' "})
                expect_agreement(opening + text);
            if (HasFatalFailure()) return;
            for (char c : kAlphabet) longer.push_back(text + c);
        }
        texts = std::move(longer);
    }
}

// A tag may be 256 bytes long, '>' included, and no longer; a text of 256
// bytes or more is decided, one of 255 may not be yet.
TEST(HtmlTagLength, TheBoundIs256Bytes) {
    for (std::size_t length = 250; length <= 260; ++length) {
        const std::string tag = html_tag_of_length(length) + "tail";
        const std::size_t want = length <= HTML_TAG_MAX ? length : HTML_NO_TAG;
        for (const bool input_ends : {true, false})
            EXPECT_EQ(html_tag_length(tag.data(), tag.data() + tag.size(), input_ends), want) << length;
        EXPECT_EQ(reference_tag_length(tag, 0), want) << length;
    }
    const std::string open = "<br title=\"" + std::string(300, 'x');
    EXPECT_EQ(html_tag_length(open.data(), open.data() + HTML_TAG_MAX - 1, false), HTML_UNDECIDED);
    EXPECT_EQ(html_tag_length(open.data(), open.data() + HTML_TAG_MAX, false), HTML_NO_TAG);
    EXPECT_EQ(html_tag_length(open.data(), open.data() + HTML_TAG_MAX - 1, true), HTML_NO_TAG);
}

}  // namespace
}  // namespace br2nl::testing
