// The block path's loop, written once for every instruction set, and the
// portable instructions that stand in for vector ones (the essay is in
// blocks.cpp).
//
// A path is the kernel copy_in_blocks<Ops>() over one Ops type, which says
// how W bytes are compared, copied and left-packed. Each vector path has
// two Ops: one with the processor's instructions (blocks_x86.cpp) and one
// with portable code of the same meaning (below), so that the loop, the
// tag masks, the keep masks and the pack tables of every path are tested
// on every processor, and the real instructions wherever they run.
#ifndef BR2NL_BLOCK_PATHS_KERNEL_H
#define BR2NL_BLOCK_PATHS_KERNEL_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_paths/blocks.h"
#include "block_paths/tags.h"

// Forces a generic helper into the path that calls it. The helpers pass
// only pointers and masks: a vector value crossing into a function built
// without the path's instructions would change the calling convention.
// The vector primitives themselves carry the path's target attribute and
// are left to the compiler to inline, as it does once the helper is inside
// a function with the same target.
#define BR2NL_INLINE inline __attribute__((always_inline))

namespace br2nl {

// What an Ops type provides, W = Ops::WIDTH bytes at a time; a mask has
// bit i for byte i:
//   equal(p, byte)               the mask of the W bytes at p equal to byte
//   copy(in, out)                the W bytes at in to out
//   pack(in, tags, keep, out)    the W bytes at in with each byte of `tags`
//                                turned into a newline, only those of `keep`
//                                written, in order, to out; returns their
//                                count. May write up to W bytes at out,
//                                never more.
//   pack_kept(in, tags, keep, out)   optional: as pack(), but writes only
//                                the kept bytes, where a masked store can
//   NARROWER                     the copiers (blocks.h) of the next
//                                narrower path, which the processor has
//                                too, or BYTE_COPIERS: its final copier
//                                takes a text shorter than W bytes, its
//                                scanner's copier the bytes behind the
//                                last whole block, fewer than W plus
//                                LOOKAHEAD
//   tags(p)                      optional: the mask of the W bytes at p
//                                where a tag begins, its lookahead behind
//                                them, by the Ops' own means: the vector
//                                paths' tags_by_case() in their lanes; the
//                                words' zero tests
//   last_tags(p)                 optional, with tags(): the same for the last
//                                block of a text, which has no lookahead,
//                                as if zeros followed it
//   lanes_equal(p, byte), tag_lanes(p), mask_of_4(a, b, c, d),
//   any_of_4(a, b, c, d)         optional: a compare, and the tags of the
//                                block at p, whose results stay in a
//                                register, one lane per byte; the masks of
//                                four blocks' lanes as one, block k in bits
//                                k * W on, where that costs less than four
//                                masks (NEON); and a number that is 0
//                                exactly when no lane of the four is set
//   copy_runs(in, limit, text_end, out)   optional: after a step without
//                                TAG_BEGIN, copies as a BlockCopier does
//                                for as long as the text stays plain, by
//                                means faster there than the Ops' blocks
//   COPIES_TAGLESS_BLOCKS        whether a block with a TAG_BEGIN but no tag
//                                is copied instead of packed: a branch that
//                                text dense in tags takes half the time,
//                                worth it where a pack costs more than the
//                                branch's misses (by table or in registers;
//                                not one compress).

// The bytes past a tag's first one: the lookahead a block needs before the
// first sentinel, and how far a tag reaches into the next block.
inline constexpr std::size_t LOOKAHEAD = TAG_LENGTH - 1;

// The bytes of the block at p where a tag begins: the first byte of some
// tag, with the tag's other bytes behind it.
//
// In a block with its lookahead behind it, a tag's i-th byte is compared
// in the block shifted by i, loaded at p + i. The last block of a text
// (LAST) has none: there the block itself is compared and the mask shifted
// by i instead, so that the lanes whose tag would reach past the block
// find no tag, as at the end of the input.
template <class Ops, bool LAST = false>
BR2NL_INLINE std::uint64_t tags_in_block(const char* p, std::uint64_t begins) {
    static_assert(TAGS.bytes[0][0] == TAG_BEGIN && TAGS.bytes[1][0] == TAG_BEGIN);
    std::uint64_t tags = 0;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        std::uint64_t m = begins;
        for (std::size_t i = 1; i < TAG_LENGTH; ++i)
            m &= LAST ? Ops::equal(p, TAGS.bytes[t][i]) >> i : Ops::equal(p + i, TAGS.bytes[t][i]);
        tags |= m;
    }
    return tags;
}

// The bytes of a block that its tags leave out: each tag's bytes past its
// first, which becomes the newline. Those past the end of the block are
// the next block's `carried` bytes, at most LOOKAHEAD from its first on.
struct Dropped {
    std::uint64_t here;
    std::uint64_t carried;
};

template <std::size_t W>
constexpr Dropped dropped_by(std::uint64_t tags) {
    Dropped d{};
    for (std::size_t i = 1; i < TAG_LENGTH; ++i) {
        d.here |= tags << i;
        d.carried |= tags >> (W - i);
    }
    return d;
}

// All W bits of a block's mask.
template <std::size_t W>
inline constexpr std::uint64_t BLOCK_MASK = W == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << W) - 1;

// tags_in_block() for a block with its lookahead, byte by byte as
// is_tag_middle() tells a tag's middle bytes (tags.h): how the vector
// paths but AVX-512's find them in their lanes.
template <std::size_t W>
std::uint64_t tags_by_case(const char* p) {
    static_assert(TAG_MIDDLES_BY_CASE);
    std::uint64_t tags = 0;
    for (std::size_t i = 0; i < W; ++i)
        tags |= std::uint64_t{p[i] == TAG_BEGIN && p[i + 3] == TAG_LAST && is_tag_middle(p[i + 1], p[i + 2])} << i;
    return tags;
}

// The tags of the block at p, which has its lookahead.
template <class Ops>
BR2NL_INLINE std::uint64_t tags_with_lookahead(const char* p, std::uint64_t begins) {
    if constexpr (requires { Ops::tags(p); })
        return Ops::tags(p);
    else
        return tags_in_block<Ops>(p, begins);
}

// The tags of a text's last block at p, where `begins` are the lanes
// still to do that hold a TAG_BEGIN; as tags_in_block() finds them for
// LAST, or by the Ops' own means.
template <class Ops>
BR2NL_INLINE std::uint64_t tags_in_last_block(const char* p, std::uint64_t begins) {
    if constexpr (requires { Ops::last_tags(p); })
        return Ops::last_tags(p) & begins;
    else
        return tags_in_block<Ops, true>(p, begins);
}

// The Ops that make one mask of a step of four blocks.
template <class Ops>
concept MasksFourBlocks = requires(const char* p) {
    Ops::mask_of_4(Ops::tag_lanes(p), Ops::tag_lanes(p), Ops::tag_lanes(p), Ops::tag_lanes(p));
    Ops::any_of_4(Ops::lanes_equal(p, TAG_BEGIN), Ops::lanes_equal(p, TAG_BEGIN), Ops::lanes_equal(p, TAG_BEGIN),
                  Ops::lanes_equal(p, TAG_BEGIN));
};

// The TAG_BEGINs of a step's N blocks at `in`, block k in bits k * W on.
// Where the Ops mask four blocks at once and copy a block without tags,
// all a step asks of them is whether there is one: then this is only a
// number that is 0 exactly when there is none, which costs less.
template <class Ops, std::size_t N>
BR2NL_INLINE std::uint64_t begins_in_step(const char* in) {
    constexpr std::size_t W = Ops::WIDTH;
    if constexpr (N == 4 && MasksFourBlocks<Ops>) {
        static_assert(Ops::COPIES_TAGLESS_BLOCKS);
        return Ops::any_of_4(Ops::lanes_equal(in, TAG_BEGIN), Ops::lanes_equal(in + W, TAG_BEGIN),
                             Ops::lanes_equal(in + 2 * W, TAG_BEGIN), Ops::lanes_equal(in + 3 * W, TAG_BEGIN));
    } else {
        std::uint64_t begins = 0;
        for (std::size_t k = 0; k < N; ++k) begins |= Ops::equal(in + k * W, TAG_BEGIN) << (k * W);
        return begins;
    }
}

// The tags of a step's N blocks at `in`, whose TAG_BEGINs are `begins`
// (begins_in_step()).
template <class Ops, std::size_t N>
BR2NL_INLINE std::uint64_t tags_in_step(const char* in, std::uint64_t begins) {
    constexpr std::size_t W = Ops::WIDTH;
    if constexpr (N == 4 && MasksFourBlocks<Ops>) {
        return Ops::mask_of_4(Ops::tag_lanes(in), Ops::tag_lanes(in + W), Ops::tag_lanes(in + 2 * W),
                              Ops::tag_lanes(in + 3 * W));
    } else {
        std::uint64_t tags = 0;
        for (std::size_t k = 0; k < N; ++k)
            tags |= tags_with_lookahead<Ops>(in + k * W, begins >> (k * W) & BLOCK_MASK<W>) << (k * W);
        return tags;
    }
}

// A step's TAG_BEGINs (begins_in_step()) and tags.
struct StepMasks {
    std::uint64_t begins;
    std::uint64_t tags;
};

template <class Ops, std::size_t N>
BR2NL_INLINE StepMasks masks_of_step(const char* in) {
    const std::uint64_t begins = begins_in_step<Ops, N>(in);
    return {begins, begins != 0 ? tags_in_step<Ops, N>(in, begins) : 0};
}

// Where a step of blocks stopped: the next byte to read and to write, and
// the bytes of the next block that the step's last tag took.
struct Stepped {
    char* in;
    char* out;
    std::uint64_t carried;
};

// The step of N blocks at `in`, whose masks are `masks`: copied as it is,
// or left-packed without a branch on its tags. `carried` is the bytes of
// its first block that a tag before it took.
template <class Ops, std::size_t N>
BR2NL_INLINE Stepped copy_step(char* in, StepMasks masks, char* out, std::uint64_t carried) {
    constexpr std::size_t W = Ops::WIDTH;
    constexpr std::size_t STEP = N * W;
    const bool packs = Ops::COPIES_TAGLESS_BLOCKS ? (masks.tags | carried) != 0 : (masks.begins | carried) != 0;
    if (!packs) {
        for (std::size_t k = 0; k < N; ++k) Ops::copy(in + k * W, out + k * W);
        return {in + STEP, out + STEP, 0};
    }
    const Dropped dropped = dropped_by<STEP>(masks.tags);
    const std::uint64_t keep = BLOCK_MASK<STEP> & ~(dropped.here | carried);
    for (std::size_t k = 0; k < N; ++k)
        out += Ops::pack(in + k * W, masks.tags >> (k * W) & BLOCK_MASK<W>, keep >> (k * W) & BLOCK_MASK<W>, out);
    return {in + STEP, out, dropped.carried};
}

// The Ops that copy runs after a step without TAG_BEGIN (copy_runs).
template <class Ops>
concept CopiesRuns = requires(char* in, const char* end, char* out) { Ops::copy_runs(in, end, end, out); };

// Where the Ops' runs stop after the step `s` without TAG_BEGIN, which has
// no tag and leaves nothing carried.
template <CopiesRuns Ops>
BR2NL_INLINE Stepped copy_runs_after(Stepped s, const char* limit, const char* text_end) {
    const Copied runs = Ops::copy_runs(s.in, limit, text_end, s.out);
    return {runs.in, runs.out, 0};
}

// Copies as yy_copy_portable() does, N blocks of W bytes a step, while
// the N blocks and their lookahead lie before `limit` and `text_end`; the
// masks of a step's blocks are one mask of N * W bits, at most 64. A step
// holding no TAG_BEGIN is copied as it is; every other one is left-packed
// without a branch on its tags. `carried` is the bytes of the first block
// that a tag before it took.
//
// The steps follow each other N * W bytes apart whatever they hold: a tag
// reaching into the next block drops that block's first bytes through its
// keep mask instead of moving its load, so that no load waits for the
// tags of the block before. Within a step, the blocks' compares and their
// packs do not wait for each other either: only the output address passes
// from one pack to the next, and one branch decides for all N blocks,
// which on text dense in tags is taken far more regularly than one per
// block.
//
// Steps of four blocks (SSE2, NEON, the words) have their masks made one
// step ahead: the compares of the next step go before the pack of this
// one, so that the branch on them is decided long before it is reached,
// and a processor that holds few instructions in flight finds work beside
// the pack's chain of look-ups. Other steps make them in turn: made ahead,
// they cost AVX2 a tenth of its speed on text with few tags, and AVX-512
// a third on plain text (bench/README.md).
template <class Ops, std::size_t N>
BR2NL_INLINE Stepped copy_steps(char* in, const char* limit, const char* text_end, char* out, std::uint64_t carried) {
    constexpr std::size_t STEP = N * Ops::WIDTH;
    static_assert(STEP <= 64);
    // A block writes at most W bytes, and `out` has room for `limit - in`,
    // since no block has written more bytes than it read.
    const auto fits = [&](const char* p) {
        return limit - p >= static_cast<std::ptrdiff_t>(STEP) &&
               text_end - p >= static_cast<std::ptrdiff_t>(STEP + LOOKAHEAD);
    };
    Stepped s{in, out, carried};
    if constexpr (N < 4) {
        while (fits(s.in)) {
            const StepMasks masks = masks_of_step<Ops, N>(s.in);
            s = copy_step<Ops, N>(s.in, masks, s.out, s.carried);
            if constexpr (CopiesRuns<Ops>)
                if (masks.begins == 0) s = copy_runs_after<Ops>(s, limit, text_end);
        }
    } else {
        if (!fits(s.in)) return s;
        StepMasks masks = masks_of_step<Ops, N>(s.in);
        for (;;) {
            const bool more = fits(s.in + STEP);
            StepMasks next{};
            if (more) next = masks_of_step<Ops, N>(s.in + STEP);
            s = copy_step<Ops, N>(s.in, masks, s.out, s.carried);
            if constexpr (CopiesRuns<Ops>)
                if (masks.begins == 0) {
                    const Stepped runs = copy_runs_after<Ops>(s, limit, text_end);
                    if (runs.in != s.in) {
                        // The runs moved on: the step made ahead is not the next.
                        s = runs;
                        if (!fits(s.in)) break;
                        masks = masks_of_step<Ops, N>(s.in);
                        continue;
                    }
                }
            if (!more) break;
            masks = next;
        }
    }
    return s;
}

// Copies as yy_copy_portable() does (blocks.h), in steps of as many blocks
// as a 64-bit mask holds, then block by block, while a whole block and its
// lookahead lie before `limit` and `text_end`. A NUL is an ordinary byte:
// only the sentinel at text_end ends the text, and no block reads at or
// past it. Stops behind the last block, and behind the bytes its last tag
// took: at most LOOKAHEAD bytes past `limit`.
template <class Ops>
BR2NL_INLINE Copied copy_whole_blocks(char* in, const char* limit, const char* text_end, char* out) {
    constexpr std::size_t N = 64 / Ops::WIDTH;
    Stepped s = copy_steps<Ops, N>(in, limit, text_end, out, 0);
    if constexpr (N > 1) s = copy_steps<Ops, 1>(s.in, limit, text_end, s.out, s.carried);
    // The bytes the last block's last tag took are bits 0 on.
    return {s.in + std::bit_width(s.carried), s.out};
}

// The scanner's copier: whole blocks, then the narrower paths' up to
// `limit`. Every refill of 8192 bytes leaves up to a block and its
// lookahead behind the last whole block, which byte by byte would cost as
// much as the blocks before it where TAG_BEGIN is dense.
template <class Ops>
BR2NL_INLINE Copied copy_in_blocks(char* in, const char* limit, const char* text_end, char* out) {
    const Copied blocks = copy_whole_blocks<Ops>(in, limit, text_end, out);
    return Ops::NARROWER.copy(blocks.in, limit, text_end, blocks.out);
}

// Copies the n bytes at `from` to `to`, n at most W, in at most two
// moves of fixed size (which the compiler makes single loads and stores):
// the first and the last half of the largest half-block n fills. `to` may
// be `from` or lie before it: the last half is read before anything is
// written, and each move reads before it writes.
template <std::size_t W>
BR2NL_INLINE void copy_up_to(const char* from, std::size_t n, char* to) {
    if constexpr (W == 1) {
        if (n == 1) *to = *from;
    } else {
        constexpr std::size_t HALF = W / 2;
        if (n < HALF) return copy_up_to<HALF>(from, n, to);
        char last[HALF];
        std::memcpy(last, from + n - HALF, HALF);
        std::memmove(to, from, HALF);
        std::memcpy(to + n - HALF, last, HALF);
    }
}

// The last block of a text: the W bytes that end at `text_end`, whose
// lanes before `in` were converted before. It has no lookahead, so its
// tags are found as tags_in_block() says for LAST, and it drops no byte
// of a next block. Only its kept bytes may be written, since `out` has
// room for no more: where they fill less than the block, they are packed
// into a block of their own and copied out, unless the Ops can store them
// alone.
template <class Ops>
BR2NL_INLINE char* copy_last_block(const char* block, const char* in, const char* text_end, char* out) {
    constexpr std::size_t W = Ops::WIDTH;
    const auto n = static_cast<std::size_t>(text_end - in);
    if (n == 0) return out;
    const std::uint64_t todo = BLOCK_MASK<W> >> (W - n) << (W - n);
    const std::uint64_t begins = Ops::equal(block, TAG_BEGIN) & todo;
    const std::uint64_t tags = begins ? tags_in_last_block<Ops>(block, begins) : 0;
    if (tags == 0) {
        copy_up_to<W>(in, n, out);
        return out + n;
    }
    const std::uint64_t keep = todo & ~dropped_by<W>(tags).here;
    if (n == W) return out + Ops::pack(block, tags, keep, out);
    if constexpr (requires { Ops::pack_kept(block, tags, keep, out); }) {
        return out + Ops::pack_kept(block, tags, keep, out);
    } else {
        char packed[W];
        const std::size_t kept = Ops::pack(block, tags, keep, packed);
        copy_up_to<W>(packed, kept, out);
        return out + kept;
    }
}

// The conversions' copier (FinalCopier in blocks.h) for a text of at least
// a block, which therefore needs no `text`: whole blocks, byte by byte the at most LOOKAHEAD - 1 bytes
// before the last block, which have their lookahead, and the last block.
template <class Ops>
BR2NL_INLINE std::size_t copy_blocks_to_end(char* in, const char* text_end, char* out) {
    constexpr auto BLOCK = static_cast<std::ptrdiff_t>(Ops::WIDTH);
    Copied copied = copy_whole_blocks<Ops>(in, text_end, text_end, out);
    const char* const last = text_end - BLOCK;
    if (copied.in < last) copied = yy_copy_portable(copied.in, last, text_end, copied.out);
    return static_cast<std::size_t>(copy_last_block<Ops>(last, copied.in, text_end, copied.out) - out);
}

// The conversions' copier: a text shorter than a block goes to the final
// copier of the next narrower path, Ops::NARROWER.
template <class Ops>
BR2NL_INLINE std::size_t copy_to_end(const char* text, char* in, const char* text_end, char* out) {
    if (text_end - text < static_cast<std::ptrdiff_t>(Ops::WIDTH))
        return Ops::NARROWER.copy_to_end(text, in, text_end, out);
    return copy_blocks_to_end<Ops>(in, text_end, out);
}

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

// Left-packs the 16 bytes whose halves are `lower` and `upper` (as
// load_8() reads them). Writes at most 16 bytes at `out`.
BR2NL_INLINE std::size_t pack_halves(std::uint64_t lower, std::uint64_t upper, std::uint64_t keep16, char* out) {
    const unsigned keep_lower = keep16 & 0xff;
    const unsigned keep_upper = keep16 >> 8 & 0xff;
    const std::size_t lower_count = KEPT_COUNTS[keep_lower];
    store_8(out, pack_8(lower, keep_lower));
    store_8(out + lower_count, pack_8(upper, keep_upper));
    return lower_count + KEPT_COUNTS[keep_upper];
}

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

// Left-packs the 16 bytes at `bytes` by table, with one byte shuffle by
// two rows: the kept bytes of the lower half go to the front of the lower
// 8 result bytes, those of the upper half to the front of the upper 8, and
// two 8-byte stores put the second run behind the first. `I` gives the
// shuffle-and-store, the processor's (SSSE3, NEON) or portable; `bytes`
// is what it shuffles: their address, or a register. Writes at most 16
// bytes at `out`.
template <class I, class Bytes>
BR2NL_INLINE std::size_t pack_16(Bytes bytes, std::uint64_t keep16, char* out) {
    const unsigned lower = keep16 & 0xff;
    const unsigned upper = keep16 >> 8 & 0xff;
    const std::size_t lower_count = KEPT_COUNTS[lower];
    I::shuffle_16(bytes, PACK_ROWS[lower], PACK_ROWS[upper] + UPPER_HALF, out, lower_count);
    return lower_count + KEPT_COUNTS[upper];
}

// pack_16()'s instruction in portable code: shuffles the 16 bytes at
// `bytes` by the rows (whose bytes index them, bit 7 clear), and stores the
// lower 8 result bytes at `out` and the upper 8 at `out + upper_at`.
struct PortableShuffle {
    static std::uint64_t gather_8(const char* bytes, std::uint64_t row) {
        std::uint64_t r = 0;
        for (unsigned i = 0; i < 8; ++i)
            r |= std::uint64_t{static_cast<unsigned char>(bytes[(row >> (8 * i)) & 15])} << (8 * i);
        return r;
    }
    static void shuffle_16(const char* bytes, std::uint64_t lower_row, std::uint64_t upper_row, char* out,
                           std::size_t upper_at) {
        store_8(out, gather_8(bytes, lower_row));
        store_8(out + upper_at, gather_8(bytes, upper_row));
    }
};

// The W bytes at `in` with a newline at each tag's first byte, in portable
// code: what a vector blend does.
template <std::size_t W>
struct Newlined {
    char b[W];
    Newlined(const char* in, std::uint64_t tags) {
        std::memcpy(b, in, W);
        for (std::size_t i = 0; i < W; ++i)
            if (tags >> i & 1) b[i] = '\n';
    }
};

// A vector path's compares and copies in portable code. `Pack` is the
// path's way of storing the kept bytes.
template <std::size_t W, class Pack>
struct PortableOps {
    static constexpr std::size_t WIDTH = W;
    static constexpr bool COPIES_TAGLESS_BLOCKS = Pack::COPIES_TAGLESS_BLOCKS;
    static std::uint64_t equal(const char* p, char byte) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < W; ++i) m |= std::uint64_t{p[i] == byte} << i;
        return m;
    }
    static std::uint64_t tags(const char* p)
        requires Pack::TAGS_BY_CASE
    {
        return tags_by_case<W>(p);
    }
    static std::uint64_t last_tags(const char* p)
        requires Pack::TAGS_BY_CASE
    {
        char padded[W + LOOKAHEAD] = {};
        std::memcpy(padded, p, W);
        return tags_by_case<W>(padded);
    }
    static void copy(const char* in, char* out) { std::memmove(out, in, W); }
    static std::size_t pack(const char* in, std::uint64_t tags, std::uint64_t keep, char* out) {
        return Pack::template pack<W>(Newlined<W>(in, tags).b, keep, out);
    }
    static std::size_t pack_kept(const char* in, std::uint64_t tags, std::uint64_t keep, char* out)
        requires requires { Pack::template pack_kept<W>(in, keep, out); }
    {
        return Pack::template pack_kept<W>(Newlined<W>(in, tags).b, keep, out);
    }
};

// Left-packing 8 bytes at a time in a register, and the tags found by
// case: the SSE2 path.
struct PackInRegisters {
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    static constexpr bool TAGS_BY_CASE = true;
    template <std::size_t W>
    static std::size_t pack(const char* bytes, std::uint64_t keep, char* out) {
        std::size_t n = 0;
        for (std::size_t half = 0; half < W; half += 16)
            n += pack_halves(load_8(bytes + half), load_8(bytes + half + 8), keep >> half, out + n);
        return n;
    }
};

// Left-packing by table, 16 bytes at a time, and the tags found by
// case: the AVX2 path.
struct PackByTable {
    static constexpr bool COPIES_TAGLESS_BLOCKS = true;
    static constexpr bool TAGS_BY_CASE = true;
    template <std::size_t W>
    static std::size_t pack(const char* bytes, std::uint64_t keep, char* out) {
        std::size_t n = 0;
        for (std::size_t half = 0; half < W; half += 16) n += pack_16<PortableShuffle>(bytes + half, keep >> half, out + n);
        return n;
    }
};

// One compress of W bytes: the AVX-512 path. Like the instruction, it
// writes all W bytes, zeros behind the kept ones.
struct PackByCompress {
    static constexpr bool COPIES_TAGLESS_BLOCKS = false;
    static constexpr bool TAGS_BY_CASE = false;
    template <std::size_t W>
    static std::size_t pack(const char* bytes, std::uint64_t keep, char* out) {
        char packed[W] = {};
        std::size_t n = 0;
        for (std::size_t i = 0; i < W; ++i)
            if (keep >> i & 1) packed[n++] = bytes[i];
        std::memcpy(out, packed, W);
        return n;
    }
    // As the masked store after the compress: the first `kept` bytes only.
    // A block with a tag keeps its newline, so `kept` is not 0.
    template <std::size_t W>
    static std::size_t pack_kept(const char* bytes, std::uint64_t keep, char* out) {
        char packed[W];
        const std::size_t kept = pack<W>(bytes, keep, packed);
        const std::uint64_t stored = ~std::uint64_t{0} >> (64 - kept);
        for (std::size_t i = 0; i < W; ++i)
            if (stored >> i & 1) out[i] = packed[i];
        return kept;
    }
};

}  // namespace br2nl

#endif
