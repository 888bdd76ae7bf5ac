// The block path.
//
// The automaton reads a byte, steps, and at the end of each token stops to
// act on it. On ordinary text that is almost all waste: tags.h proves from
// the tables that every byte but TAG_BEGIN, a NUL of the data included, is
// a token by itself, and that a TAG_BEGIN with three bytes behind it is
// either one of the two tags or a token by itself. So where those bytes
// are known, what the rules write can be decided by comparing bytes, and
// for whole blocks at once (block_kernel.h):
//
//  1. Compare a block of W bytes with TAG_BEGIN. Most blocks of text hold
//     none: store them to the output as they are. That is all the work on
//     plain text.
//  2. Otherwise compare the block shifted by one, two and three bytes with
//     the tags' second, third and fourth bytes. A lane set in all four
//     compares of one tag marks where a tag begins. Tags cannot overlap,
//     so every such lane is a tag of its own.
//  3. Blend a newline into each tag's first byte and left-pack the block
//     without the tags' other bytes: with one compress instruction where
//     the processor has one (AVX-512 VBMI2), with a byte shuffle by a
//     table indexed by 8 bits of the keep mask where it has not. Either
//     costs the same however many tags the block holds. A tag may reach
//     three bytes into the next block, which then begins behind it. Where
//     the pack is by table or in registers, a block with a TAG_BEGIN but
//     no tag (UTF-16 text, random bytes) is stored as in 1 instead.
//
// Narrower blocks go in steps of 64 bytes, as many as a 64-bit mask
// holds: one branch decides for all of a step's blocks, and their
// compares and packs overlap (copy_steps() in block_kernel.h).
//
// The portable path, what a processor without one of the vector paths
// here runs, is the same kernel over blocks of two machine words
// (word_ops.h): a compare is an exact test for zero bytes, a mask is
// gathered from the bytes' top bits by one multiply, a tag is one zero
// test of the or of four shifted words' differences from its bytes, and
// each word is left-packed in its register as the SSE2 path packs its
// halves. On plain text the C library's search and copy, vector code on
// most processors, beat words: after a step with no TAG_BEGIN the path
// copies runs to the next TAG_BEGIN with them, and decides the token
// there, for as long as the runs stay long.
//
// A NUL needs nothing of its own: the copier is given the end of the text,
// which is all the end-of-buffer action uses to tell the sentinel from a
// NUL of the data, and never reads at or past it. A block needs its three
// bytes of lookahead before that end, so the last bytes go a word or a
// byte at a time (yy_copy_portable() below), and a TAG_BEGIN fewer than
// three bytes before the end goes to the automaton, which keeps it across
// the refill.
//
// The conversions' copier knows that the input ends with its text, so no
// tag can reach past that end. Its last block is the W bytes that end
// there, with the lanes before the bytes still to do masked out, and the
// tags' other bytes compared in the block itself, their masks shifted:
// a short string costs a block or two and no byte-by-byte tail.
//
// The widest path the processor runs is chosen once, at the first copy.
// Every path writes the same bytes; tests force each of them, natively and
// emulated, and compare.
#include "block_paths/blocks.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "block_paths/kernel.h"
#include "block_paths/neon_ops.h"
#include "block_paths/word_ops.h"

namespace br2nl {

namespace {

// Whether the TAG_LENGTH bytes at `p` are a tag, as is_tag() says, but
// decided without a branch on them: the bytes as one number, compared with
// each tag's.
bool is_tag_branchless(const char* p) {
    static_assert(TAG_LENGTH == sizeof(std::uint32_t));
    std::uint32_t bytes;
    std::memcpy(&bytes, p, TAG_LENGTH);
    bool tag = false;
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        std::uint32_t tag_bytes;
        std::memcpy(&tag_bytes, TAGS.bytes[t], TAG_LENGTH);
        tag |= bytes == tag_bytes;
    }
    return tag;
}

// Words in a row without a TAG_BEGIN after which the run is taken for a
// long one, whose end the C library finds and copies faster (vector code).
constexpr int WORDS_BEFORE_A_LONG_RUN = 4;

// Whether a word step (below) may run at `in`: it reads 8 bytes and a
// tag behind them, writes 9 bytes at `out`, and stores a whole word,
// whose bytes past the run must have been read already. `out` is `in`,
// or lies at least a word before it, or in another buffer.
bool word_fits(const char* in, const char* out, const char* limit, const char* text_end) {
    const std::uintptr_t behind = reinterpret_cast<std::uintptr_t>(in) - reinterpret_cast<std::uintptr_t>(out);
    return limit - in > 8 && text_end - in >= static_cast<std::ptrdiff_t>(8 + TAG_LENGTH) && (behind == 0 || behind >= 8);
}

}  // namespace

// A word at a time, and without a branch on what the word holds: the word
// is stored whole, its bytes up to the first TAG_BEGIN kept (all 8 when
// it has none), then the token at that TAG_BEGIN, a tag or the byte alone.
// A branch that depends on the bytes would miss at every other TAG_BEGIN
// of HTML. Where a word does not fit (the last bytes before `limit` or
// the end of the text, or the output a few bytes behind the input), the C
// library finds and copies the run up to the next TAG_BEGIN, as it does a
// run of a few words without one; the search stops at `limit`, so that a
// copy cut short by the room for output does not search the rest of a
// large buffer each time.
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out) {
    int plain_words = 0;
    while (in < limit) {
        if (word_fits(in, out, limit, text_end)) {
            const std::uint64_t x = load_8(in);
            store_8(out, x);
            const auto plain = static_cast<unsigned>(std::countr_zero(tag_begins_in(x))) / 8;
            in += plain;
            out += plain;
            // A TAG_BEGIN here has its lookahead before text_end.
            const bool at_begin = plain < 8;
            const bool tag = at_begin & is_tag_branchless(in);
            *out = tag ? '\n' : *in;
            out += at_begin;
            in += tag ? TAG_LENGTH : at_begin;
            plain_words = at_begin ? 0 : plain_words + 1;
            if (plain_words == WORDS_BEFORE_A_LONG_RUN) {
                plain_words = 0;
                const std::size_t run = copy_run(in, limit, out);
                in += run;
                out += run;
            }
            continue;
        }
        const std::size_t run = copy_run(in, limit, out);
        in += run;
        out += run;
        if (in == limit || static_cast<std::size_t>(text_end - in) <= LOOKAHEAD) break;
        const bool tag = is_tag_branchless(in);
        *out++ = tag ? '\n' : TAG_BEGIN;
        in += tag ? TAG_LENGTH : 1;
    }
    return {in, out};
}

// At the end of the input a TAG_BEGIN with fewer than LOOKAHEAD bytes
// behind it is a token by itself, as are the bytes behind it.
std::size_t yy_copy_portable_to_end(const char*, char* in, const char* text_end, char* out) {
    const Copied copied = yy_copy_portable(in, text_end, text_end, out);
    const auto rest = static_cast<std::size_t>(text_end - copied.in);
    std::memmove(copied.out, copied.in, rest);
    return static_cast<std::size_t>(copied.out - out) + rest;
}

namespace {

// The portable path.
Copied copy_words(char* in, const char* limit, const char* text_end, char* out) {
    return copy_in_blocks<WordOps>(in, limit, text_end, out);
}

std::size_t copy_words_to_end(const char* text, char* in, const char* text_end, char* out) {
    return copy_to_end<WordOps>(text, in, text_end, out);
}

const BlockCopiers PORTABLE_COPIERS{copy_words, copy_words_to_end};

// Choose the widest path on the first copy, then hand over to it.
Copied choose_and_copy(char* in, const char* limit, const char* text_end, char* out) {
    yy_use_block_path(yy_widest_block_path());
    return yy_block_copiers_in_use().copy(in, limit, text_end, out);
}

std::size_t choose_and_copy_to_end(const char* text, char* in, const char* text_end, char* out) {
    yy_use_block_path(yy_widest_block_path());
    return yy_block_copiers_in_use().copy_to_end(text, in, text_end, out);
}

const BlockCopiers CHOOSING_COPIERS{choose_and_copy, choose_and_copy_to_end};

template <class Ops>
Copied copy_emulated(char* in, const char* limit, const char* text_end, char* out) {
    return copy_in_blocks<Ops>(in, limit, text_end, out);
}

template <class Ops>
std::size_t copy_to_end_emulated(const char* text, char* in, const char* text_end, char* out) {
    return copy_to_end<Ops>(text, in, text_end, out);
}

template <class Ops>
inline constexpr BlockCopiers EMULATED_COPIERS{copy_emulated<Ops>, copy_to_end_emulated<Ops>};

// The vector paths in portable code, each handing a text, or the bytes
// behind its whole blocks, too short for its blocks to the one below it, as
// on the processor (blocks_x86.cpp).
struct EmulatedSse2 : PortableOps<16, PackInRegisters> {
    static constexpr BlockCopiers NARROWER = BYTE_COPIERS;
};
struct EmulatedAvx2 : PortableOps<32, PackByTable> {
    static constexpr BlockCopiers NARROWER = EMULATED_COPIERS<EmulatedSse2>;
};
struct EmulatedAvx512 : PortableOps<64, PackByCompress> {
    static constexpr BlockCopiers NARROWER = EMULATED_COPIERS<EmulatedAvx2>;
};

using EmulatedNeon = NeonOps<PortableNeon>;

const BlockCopiers* emulated_copiers(BlockPath path) {
    switch (path) {
    case BlockPath::SSE2:
        return &EMULATED_COPIERS<EmulatedSse2>;
    case BlockPath::AVX2:
        return &EMULATED_COPIERS<EmulatedAvx2>;
    case BlockPath::AVX512:
        return &EMULATED_COPIERS<EmulatedAvx512>;
    case BlockPath::NEON:
        return &EMULATED_COPIERS<EmulatedNeon>;
    case BlockPath::PORTABLE:
        break;
    }
    return &PORTABLE_COPIERS;
}

}  // namespace

const BlockCopiers* yy_copy_blocks = &CHOOSING_COPIERS;

const BlockCopiers* yy_block_copiers(BlockPath path, Instructions how) {
    if (path == BlockPath::PORTABLE) return &PORTABLE_COPIERS;
    if (how == Instructions::EMULATED) return emulated_copiers(path);
#if defined(__x86_64__)
    return yy_native_x86_copiers(path);
#elif defined(__aarch64__) && defined(__AARCH64EL__)
    return yy_native_arm_copiers(path);
#else
    return nullptr;
#endif
}

BlockPath yy_widest_block_path() {
    for (BlockPath path : {BlockPath::AVX512, BlockPath::AVX2, BlockPath::SSE2, BlockPath::NEON})
        if (yy_block_copiers(path)) return path;
    return BlockPath::PORTABLE;
}

bool yy_use_block_path(BlockPath path, Instructions how) {
    const BlockCopiers* const copiers = yy_block_copiers(path, how);
    if (copiers) __atomic_store_n(&yy_copy_blocks, copiers, __ATOMIC_RELAXED);
    return copiers != nullptr;
}

const char* yy_block_path_name(BlockPath path) {
    static const char* const names[] = {"portable", "sse2", "avx2", "avx512", "neon"};
    return names[static_cast<int>(path)];
}

}  // namespace br2nl
