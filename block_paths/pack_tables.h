// The constant tables the block paths' packs read, built at compile time,
// and the numbering of 8 bytes as one number that they share.
#ifndef BR2NL_BLOCK_PATHS_PACK_TABLES_H
#define BR2NL_BLOCK_PATHS_PACK_TABLES_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "block_paths/tags.h"

namespace br2nl {

// The bits set in each 8-bit mask. A table, because without a popcount
// instruction each count would be a call into the compiler's runtime
// library, which the scanner must not need.
inline constexpr std::array<std::uint8_t, 256> KEPT_COUNTS = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned bit = 0; bit < 8; ++bit) counts[m] = static_cast<std::uint8_t>(counts[m] + (m >> bit & 1));
    return counts;
}();

// 8 bytes in memory as one number, byte i at bits 8i to 8i + 7.
inline std::uint64_t load_8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return std::endian::native == std::endian::little ? x : __builtin_bswap64(x);
}

inline void store_8(char* p, std::uint64_t x) {
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    std::memcpy(p, &x, 8);
}

// Left-packing 8 bytes in a 64-bit register, for processors with no byte
// shuffle (SSE2): every kept byte must move toward the front by the number
// of bytes left out before it, and three steps move it by the 1, 2 and 4
// of that number's bits, each step one shift of the bytes its mask picks.
// Over the kept bytes that number never decreases, and two kept bytes
// differ in it by less than they are apart, so no step puts two kept
// bytes on one place; a byte's place after each step, and so every mask,
// depends on the keep mask alone, and is computed here once per mask.
// The masks are kept step by step, 256 to a step, so that a mask's row
// of each step is one scaled index from one address.
struct PackSteps {
    std::uint64_t movers[3][256];   // 0xff at the bytes that move by 1, 2, 4 places
    std::uint64_t stayers[3][256];  // 0xff at the places the moving bytes do not land on
};

inline constexpr PackSteps PACK_STEPS = [] {
    PackSteps steps{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned place[8] = {};     // of the n-th kept byte, now
        unsigned distance[8] = {};  // it still has to move
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (m >> i & 1) {
                place[n] = i;
                distance[n] = i - n;
                ++n;
            }
        for (unsigned step = 0; step < 3; ++step)
            for (unsigned k = 0; k < n; ++k)
                if (distance[k] >> step & 1) {
                    steps.movers[step][m] |= std::uint64_t{0xff} << (8 * place[k]);
                    place[k] -= 1u << step;
                }
        for (unsigned step = 0; step < 3; ++step) steps.stayers[step][m] = ~(steps.movers[step][m] >> (8u << step));
    }
    return steps;
}();

static_assert(PACK_STEPS.movers[0][0b11110001] == 0xffffffff00000000 &&
                  PACK_STEPS.movers[1][0b11110001] == 0x00ffffffff000000 && PACK_STEPS.movers[2][0b11110001] == 0,
              "keeping bytes 0 and 4-7 moves the last four by 3 places: 1, then 2");

// The 8 bytes of `x` (as load_8() numbers them) that `keep8` keeps, moved
// to the front. Both masks of a step come from the table: four operations
// a step instead of six.
constexpr std::uint64_t pack_8(std::uint64_t x, unsigned keep8) {
    for (unsigned step = 0; step < 3; ++step)
        x = ((x & PACK_STEPS.movers[step][keep8]) >> (8u << step)) | (x & PACK_STEPS.stayers[step][keep8]);
    return x;
}

static_assert((pack_8(0x0706050403020100, 0b10110110) & 0xffffffffff) == 0x0705040201,
              "pack_8 moves the kept bytes to the front, in order");

// Row m turns into a newline each byte of 8 (as load_8() numbers them)
// whose bit is set in m, where a TAG_BEGIN is: an exclusive or in place of
// a blend.
inline constexpr std::array<std::uint64_t, 256> NEWLINES = [] {
    static_assert(TAGS.bytes[0][0] == TAG_BEGIN && TAGS.bytes[1][0] == TAG_BEGIN);
    std::array<std::uint64_t, 256> rows{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (m >> bit & 1) rows[m] |= std::uint64_t{static_cast<unsigned char>(TAG_BEGIN ^ '\n')} << (8 * bit);
    return rows;
}();

// Left-packing by table, for processors without a compress instruction:
// row m of PACK_ROWS lists, in its bytes from the lowest, the positions of
// the bits set in m, so that a byte shuffle by row m moves the bytes that
// an 8-bit keep mask m keeps to the front of 8 bytes. The bytes past
// popcount(m) are don't-cares (0).
inline constexpr std::array<std::uint64_t, 256> PACK_ROWS = [] {
    std::array<std::uint64_t, 256> rows{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (m >> bit & 1) rows[m] |= std::uint64_t{bit} << (8 * n++);
    }
    return rows;
}();
// Added to a row, it shuffles from the upper 8 bytes of 16 instead.
inline constexpr std::uint64_t UPPER_HALF = 0x0808080808080808;

// The rows with UPPER_HALF added, for vector paths that load two rows
// from memory straight into a register.
inline constexpr std::array<std::uint64_t, 256> UPPER_PACK_ROWS = [] {
    std::array<std::uint64_t, 256> rows{};
    for (unsigned m = 0; m < 256; ++m) rows[m] = PACK_ROWS[m] + UPPER_HALF;
    return rows;
}();

static_assert(PACK_ROWS[0b10110001] == 0x07050400, "row m lists the set bits of m from the lowest");

// Bit i % 8 of an 8-bit mask in byte i of 8: what a vector of a mask's
// bytes, each spread over 8 lanes, is tested against to give each lane its
// own bit.
inline constexpr std::uint64_t LANE_BITS = 0x8040201008040201;

}  // namespace br2nl

#endif
