// The block path.
//
// The automaton reads a byte, steps, and at the end of each token stops to
// act on it. On ordinary text that is almost all waste: tags.h proves from
// the tables that every byte but NUL and TAG_BEGIN is a token by itself,
// and that a TAG_BEGIN with three bytes behind it is either one of the two
// tags or a token by itself. So where those bytes are known, what the
// rules write can be decided by comparing bytes, and for whole blocks at
// once:
//
//  1. Load a block of W bytes, and compare it with TAG_BEGIN and with NUL.
//     Most blocks of text hold neither: store them to the output as they
//     are. That is all the work on plain text.
//  2. Otherwise compare the block shifted by one, two and three bytes with
//     the tags' second, third and fourth bytes. A bit set in all four
//     compares of one tag marks where a tag begins. Tags cannot overlap,
//     so every such bit is a tag of its own.
//  3. Write the block with each tag's first byte replaced by a newline and
//     its other three bytes left out: with one compress instruction where
//     the processor has one (AVX-512 VBMI2), with a short run of copies
//     around the tags where it has not. A tag may reach three bytes into
//     the next block, which then begins behind it.
//  4. A NUL ends the block path where it stands, since only the
//     end-of-buffer action can tell a NUL of the data from the sentinel;
//     the automaton matches it, and the block path goes on behind it.
//
// A block needs its three bytes of lookahead before the first sentinel,
// and the run of copies reads a whole vector from where each piece begins,
// so the last bytes before the sentinel go byte by byte (the portable
// copier below), and a TAG_BEGIN fewer than three bytes before the
// sentinel goes to the automaton, which keeps it across the refill.
//
// The widest path the processor runs is chosen once, at the first copy.
// Every path writes the same bytes; tests force each of them and compare.
#include "blocks.h"

#include <cstring>
#include <initializer_list>

#include "tags.h"

namespace br2nl {

// The byte-by-byte copy: the path of processors without a vector path
// here, and the tail of every other path. The C library's searches find
// the next TAG_BEGIN and a NUL before it; both are bounded by `limit`, so
// that a copy cut short by the room for output does not search the rest
// of a large buffer each time.
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out) {
    while (in < limit) {
        const void* const begin = std::memchr(in, TAG_BEGIN, static_cast<std::size_t>(limit - in));
        const char* const stop = begin ? static_cast<const char*>(begin) : limit;
        const std::size_t plain = strnlen(in, static_cast<std::size_t>(stop - in));
        std::memcpy(out, in, plain);
        in += plain;
        out += plain;
        if (in == limit || *in == 0 || static_cast<std::size_t>(text_end - in) < TAG_LENGTH) break;
        if (is_tag(in)) {
            *out++ = '\n';
            in += TAG_LENGTH;
        } else {
            *out++ = *in++;
        }
    }
    return {in, out};
}

namespace {

// Chooses the widest path on the first copy, then hands over to it.
Copied choose_and_copy(char* in, const char* limit, const char* text_end, char* out) {
    for (BlockPath path : {BlockPath::AVX512, BlockPath::AVX2, BlockPath::SSE2, BlockPath::PORTABLE})
        if (yy_use_block_path(path)) break;
    return yy_copy_blocks(in, limit, text_end, out);
}

// The copier of `path`, or null where this build has none.
BlockCopier copier_of(BlockPath path) {
#if defined(__x86_64__)
    switch (path) {
    case BlockPath::SSE2:
        return yy_copy_sse2;
    case BlockPath::AVX2:
        return yy_copy_avx2;
    case BlockPath::AVX512:
        return yy_copy_avx512;
    case BlockPath::PORTABLE:
        break;
    }
#endif
    return path == BlockPath::PORTABLE ? yy_copy_portable : nullptr;
}

}  // namespace

BlockCopier yy_copy_blocks = choose_and_copy;

bool yy_block_path_available(BlockPath path) {
    if (!copier_of(path)) return false;
#if defined(__x86_64__)
    __builtin_cpu_init();
    switch (path) {
    case BlockPath::AVX512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("popcnt");
    case BlockPath::AVX2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    case BlockPath::SSE2:
    case BlockPath::PORTABLE:
        break;
    }
#endif
    return true;
}

bool yy_use_block_path(BlockPath path) {
    if (!yy_block_path_available(path)) return false;
    yy_copy_blocks = copier_of(path);
    return true;
}

const char* yy_block_path_name(BlockPath path) {
    static const char* const names[] = {"portable", "sse2", "avx2", "avx512"};
    return names[static_cast<int>(path)];
}

}  // namespace br2nl
