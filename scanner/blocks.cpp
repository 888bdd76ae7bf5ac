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
// A NUL needs nothing of its own: the copier is given the end of the text,
// which is all the end-of-buffer action uses to tell the sentinel from a
// NUL of the data, and never reads at or past it. A block needs its three
// bytes of lookahead before that end, so the last bytes go byte by byte
// (the portable copier below), and a TAG_BEGIN fewer than three bytes
// before the end goes to the automaton, which keeps it across the refill.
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
#include "blocks.h"

#include <cstring>
#include <initializer_list>

#include "block_kernel.h"

namespace br2nl {

// The C library finds the next TAG_BEGIN, bounded by `limit`, so that a
// copy cut short by the room for output does not search the rest of a
// large buffer each time. memmove: `out` may be `in` or lie before it.
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out) {
    while (in < limit) {
        const void* const begin = std::memchr(in, TAG_BEGIN, static_cast<std::size_t>(limit - in));
        const std::size_t plain = static_cast<std::size_t>((begin ? static_cast<const char*>(begin) : limit) - in);
        std::memmove(out, in, plain);
        in += plain;
        out += plain;
        if (in == limit || static_cast<std::size_t>(text_end - in) <= LOOKAHEAD) break;
        if (is_tag(in)) {
            *out++ = '\n';
            in += TAG_LENGTH;
        } else {
            *out++ = *in++;
        }
    }
    return {in, out};
}

// At the end of the input a TAG_BEGIN with fewer than LOOKAHEAD bytes
// behind it is a token by itself, as are the bytes behind it. A long text
// goes in chunks that stay in a core's cache: each copy searches its
// stretch for TAG_BEGIN before it copies it, and over a whole large text
// would read it from memory twice.
std::size_t yy_copy_portable_to_end(const char*, char* in, const char* text_end, char* out) {
    constexpr std::ptrdiff_t CHUNK = std::ptrdiff_t{1} << 16;
    Copied copied{in, out};
    while (text_end - copied.in > CHUNK) copied = yy_copy_portable(copied.in, copied.in + CHUNK, text_end, copied.out);
    copied = yy_copy_portable(copied.in, text_end, text_end, copied.out);
    const auto rest = static_cast<std::size_t>(text_end - copied.in);
    std::memmove(copied.out, copied.in, rest);
    return static_cast<std::size_t>(copied.out - out) + rest;
}

namespace {

const BlockCopiers PORTABLE_COPIERS{yy_copy_portable, yy_copy_portable_to_end};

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

// The vector paths in portable code, each handing a text too short for its
// blocks to the one below it, as on the processor (blocks_x86.cpp).
struct EmulatedSse2 : PortableOps<16, PackInRegisters> {
    static constexpr FinalCopier copy_short_text = yy_copy_portable_to_end;
};
struct EmulatedAvx2 : PortableOps<32, PackByTable> {
    static constexpr FinalCopier copy_short_text = copy_to_end_emulated<EmulatedSse2>;
};
struct EmulatedAvx512 : PortableOps<64, PackByCompress> {
    static constexpr FinalCopier copy_short_text = copy_to_end_emulated<EmulatedAvx2>;
};

template <class Ops>
inline constexpr BlockCopiers EMULATED_COPIERS{copy_emulated<Ops>, copy_to_end_emulated<Ops>};

const BlockCopiers* emulated_copiers(BlockPath path) {
    switch (path) {
    case BlockPath::SSE2:
        return &EMULATED_COPIERS<EmulatedSse2>;
    case BlockPath::AVX2:
        return &EMULATED_COPIERS<EmulatedAvx2>;
    case BlockPath::AVX512:
        return &EMULATED_COPIERS<EmulatedAvx512>;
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
#else
    return nullptr;
#endif
}

BlockPath yy_widest_block_path() {
    for (BlockPath path : {BlockPath::AVX512, BlockPath::AVX2, BlockPath::SSE2})
        if (yy_block_copiers(path)) return path;
    return BlockPath::PORTABLE;
}

bool yy_use_block_path(BlockPath path, Instructions how) {
    const BlockCopiers* const copiers = yy_block_copiers(path, how);
    if (copiers) __atomic_store_n(&yy_copy_blocks, copiers, __ATOMIC_RELAXED);
    return copiers != nullptr;
}

const char* yy_block_path_name(BlockPath path) {
    static const char* const names[] = {"portable", "sse2", "avx2", "avx512"};
    return names[static_cast<int>(path)];
}

}  // namespace br2nl
