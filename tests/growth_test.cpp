// Growth of an owned store that its kept text fills, at the largest
// capacities: beyond 2^30 by an eighth, never past INT_MAX, and the buffer
// overflow message where it cannot grow any further.
//
// This program defines the three memory wrappers itself (see memory.h), so
// that a store of a gigabyte or two costs only the pages the scanner
// touches: every block is a private anonymous mapping that reserves no
// memory, and growing it moves the mapping instead of copying it.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <string>

#include "br2nl.h"
#include "runtime/memory.h"
#include "buffer/refill.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/streams.h"

namespace {

// In front of each block: the length of its mapping. 16 bytes keep the
// block aligned for any type.
constexpr std::size_t kHeader = 16;

void* map_block(char* old_base, std::size_t old_length, std::size_t size) {
    const std::size_t length = size + kHeader;
    void* base =
        old_base ? mremap(old_base, old_length, length, MREMAP_MAYMOVE)
                 : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    std::memcpy(base, &length, sizeof length);
    return static_cast<char*>(base) + kHeader;
}

char* base_of(void* block) { return static_cast<char*>(block) - kHeader; }

std::size_t length_of(void* block) {
    std::size_t length;
    std::memcpy(&length, base_of(block), sizeof length);
    return length;
}

}  // namespace

namespace br2nl {

void* yy_mem_alloc(yy_size_t size) { return map_block(nullptr, 0, size); }

void* yy_mem_realloc(void* ptr, yy_size_t size) {
    return ptr ? map_block(base_of(ptr), length_of(ptr), size) : map_block(nullptr, 0, size);
}

void yy_mem_free(void* ptr) {
    if (ptr) munmap(base_of(ptr), length_of(ptr));
}

}  // namespace br2nl

namespace br2nl::testing {
namespace {

// Makes a buffer of `capacity` on a stream of three bytes current, with an
// unfinished token that fills the store but for the byte a refill leaves
// free, marked at both ends, and runs the refill the driver would run on
// reaching the sentinel behind it.
int refill_a_full_store(int capacity) {
    YY_BUFFER_STATE b = yy_create_buffer(file_with("xyz"), capacity);
    yy_switch_to_buffer(b);
    b->yy_buffer_status = BUFFER_IN_USE;
    yy_n_chars = capacity - 1;
    yytext = b->yy_ch_buf;
    yytext[0] = 'a';
    yytext[yy_n_chars - 1] = 'z';
    yy_c_buf_p = yytext + yy_n_chars + 1;
    return yy_get_next_buffer();
}

TEST(Growth, LargestCapacities) {
    const struct {
        int capacity;
        yy_size_t grown;
    } cases[] = {
        {(1 << 30) - 1, static_cast<yy_size_t>(INT_MAX) - 1},  // the last doubling
        {1 << 30, (1u << 30) + (1u << 27)},                    // doubled, it would pass INT_MAX
        {1934917632, INT_MAX},                                 // an eighth more would pass INT_MAX, and wrap if doubled
    };
    for (const auto& c : cases) {
        ASSERT_EQ(refill_a_full_store(c.capacity), REFILL_MORE_TEXT) << c.capacity;
        YY_BUFFER_STATE b = yy_current_buffer;
        EXPECT_EQ(b->yy_buf_size, c.grown) << c.capacity;
        // The kept token, now at the front of the grown store, then the new
        // bytes and the sentinels.
        ASSERT_EQ(yy_n_chars, c.capacity - 1 + 3) << c.capacity;
        EXPECT_EQ(yytext, b->yy_ch_buf);
        EXPECT_EQ(yytext[0], 'a');
        EXPECT_EQ(std::string(yytext + c.capacity - 2, 6), std::string("zxyz\0\0", 6)) << c.capacity;
        EXPECT_EQ(yy_c_buf_p, yytext + c.capacity) << "rebased with the store";
        std::FILE* in = b->yy_input_file;
        yy_delete_buffer(b);
        std::fclose(in);
    }
}

TEST(GrowthDeathTest, AStoreAtTheLargestCapacityOverflows) {
    EXPECT_EXIT(refill_a_full_store(INT_MAX), ::testing::ExitedWithCode(2),
                only_line("fatal error - scanner input buffer overflow"));
}

}  // namespace
}  // namespace br2nl::testing
