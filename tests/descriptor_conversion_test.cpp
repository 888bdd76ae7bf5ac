// How the conversion of a FILE operand leaves: what it writes, and in
// what pieces.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/descriptor_conversion.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl {
namespace {

std::vector<std::string> writes;

ssize_t record_write(int, const void* bytes, std::size_t count) {
    writes.emplace_back(static_cast<const char*>(bytes), count);
    return static_cast<ssize_t>(count);
}

// The writes of converting `text`, read from a regular file, and the
// bytes the stream holds at its end.
std::string convert_file(const std::string& text) {
    testing::ScratchDir dir;
    dir.write("in", text);
    const int fd = open((dir / "in").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    writes.clear();
    br2nl_stream stream;
    br2nl_stream_init(&stream);
    const Transfer t = convert_descriptor(fd, -1, &stream, record_write);
    close(fd);
    EXPECT_EQ(t.failed, Transfer::Failed::NOTHING);
    EXPECT_EQ(t.bytes_in, text.size());
    char held[BR2NL_HELD_MAX];
    std::string out;
    for (const std::string& w : writes) out += w;
    EXPECT_EQ(t.bytes_out, out.size());
    return out + std::string(held, br2nl_stream_finish(&stream, held));
}

// Every read of a file shrinks by its tags; written read by read, the
// output would reach the file at offsets a few bytes off each block.
TEST(DescriptorConversion, ARegularFileGoesOutInWholeBlocks) {
    std::string text;
    while (text.size() < 700'000) text += "a line<br>of text<BR>" + std::string(50, 'x') + "\n";
    text += "<b";
    EXPECT_EQ(convert_file(text), testing::reference_br2nl(text));
    ASSERT_GT(writes.size(), 3u);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i].size(), 1u << 17) << "write " << i;
}

TEST(DescriptorConversion, AFileShorterThanABlockGoesOutAtItsEnd) {
    EXPECT_EQ(convert_file("one<br>two<BR>three"), "one\ntwo\nthree");
    EXPECT_EQ(writes, std::vector<std::string>{"one\ntwo\nthree"});
}

}  // namespace
}  // namespace br2nl
