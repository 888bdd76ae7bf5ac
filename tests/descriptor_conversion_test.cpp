// How the conversion of a FILE operand leaves: what it writes, and in
// what pieces.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "filter/descriptor_conversion.h"
#include "testing/guarded_room.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl {
namespace {

std::vector<std::string> writes;

ssize_t record_write(int, const void* bytes, std::size_t count) {
    writes.emplace_back(static_cast<const char*>(bytes), count);
    return static_cast<ssize_t>(count);
}

// Takes at most 1000 bytes a call, as a pipe or a socket may.
ssize_t record_short_write(int fd, const void* bytes, std::size_t count) {
    return record_write(fd, bytes, std::min<std::size_t>(count, 1000));
}

// The writes of converting what `in` delivers, and the bytes the stream
// holds at its end.
std::string convert_from(int in, std::size_t size, WriteCall write = record_write,
                         TransferBuffers& buffers = filter_buffers) {
    writes.clear();
    br2nl_stream stream;
    br2nl_stream_init(&stream);
    const Transfer t = convert_descriptor(in, -1, &stream, write, buffers);
    close(in);
    EXPECT_EQ(t.failed, Transfer::Failed::NOTHING);
    EXPECT_EQ(t.bytes_in, size);
    char held[BR2NL_HELD_MAX];
    std::string out;
    for (const std::string& w : writes) out += w;
    EXPECT_EQ(t.bytes_out, out.size());
    return out + std::string(held, br2nl_stream_finish(&stream, held));
}

// The same, with `text` read from a regular file.
std::string convert_file(const std::string& text, TransferBuffers& buffers = filter_buffers) {
    testing::ScratchDir dir;
    dir.write("in", text);
    const int fd = open((dir / "in").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return convert_from(fd, text.size(), record_write, buffers);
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

// A pipe's bytes leave at once, through as many writes as it takes.
TEST(DescriptorConversion, AShortWriteIsFollowedByTheRest) {
    std::string text;
    for (int i = 0; i < 834; ++i) text += "x<br>y";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    EXPECT_EQ(convert_from(fds[0], text.size(), record_short_write), testing::reference_br2nl(text));
    EXPECT_GT(writes.size(), 2u);
}

// The most a conversion keeps: a block but the three bytes of a tag it
// ends in, which the next read shows to be none, released in front of a
// whole read of plain text. The guard page behind the room for it shows
// a write past that room in every build.
TEST(DescriptorConversion, TheFullestConversionStaysInItsRoom) {
    testing::GuardedRoom room(sizeof(TransferBuffers));
    static_assert(offsetof(TransferBuffers, converted) + sizeof(TransferBuffers::converted) == sizeof(TransferBuffers));
    auto* const buffers = new (room.data()) TransferBuffers;
    const std::string text = std::string(READ_SIZE - 3, 'a') + "<br" + std::string(READ_SIZE, 'b') + "<BR>";
    EXPECT_EQ(convert_file(text, *buffers), testing::reference_br2nl(text));
}

}  // namespace
}  // namespace br2nl
