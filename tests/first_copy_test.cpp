// The first copy of a process chooses the widest block path the processor
// runs, whether a conversion or the scanner makes it. CTest runs each test
// in a process of its own, in which nothing has copied before it.
#include <gtest/gtest.h>

#include <string>

#include "br2nl.h"
#include "block_paths/blocks.h"
#include "testing/block_copiers.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

// Skips a test that runs after another in the same process, where a path
// is in use already.
void expect_no_path_chosen() {
    for (const Copier& c : kCopiers)
        if (&yy_block_copiers_in_use() == yy_block_copiers(c.path, c.how))
            GTEST_SKIP() << "a copy has chosen " << copier_name(c) << " already: run this test alone";
}

void expect_the_widest_path_in_use() {
    const BlockPath widest = yy_widest_block_path();
    EXPECT_EQ(&yy_block_copiers_in_use(), yy_block_copiers(widest))
        << "the widest path here is " << yy_block_path_name(widest);
}

TEST(FirstCopy, OfAConversionChoosesTheWidestPath) {
    expect_no_path_chosen();
    if (::testing::Test::IsSkipped()) return;
    const std::string text(200, 'x');
    std::string out(text.size(), '\0');
    ASSERT_EQ(br2nl_convert(out.data(), text.data(), text.size()), text.size());
    expect_the_widest_path_in_use();
}

TEST(FirstCopy, OfTheScannerChoosesTheWidestPath) {
    expect_no_path_chosen();
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(scan_memory(std::string(200, 'x'), MemoryBuffer::kCopy), std::string(200, 'x'));
    expect_the_widest_path_in_use();
}

}  // namespace
}  // namespace br2nl::testing
