// The block path: copying text whose tokens can be decided without the
// automaton, many bytes at a time (the essay is in blocks.cpp).
#ifndef BR2NL_SCANNER_BLOCKS_H
#define BR2NL_SCANNER_BLOCKS_H

#include <cstddef>

namespace br2nl {

// Where a copy stopped, in the text and in the output.
struct Copied {
    char* in;
    char* out;
};

// Copies the text at `in` to `out` as the rules would, every tag turned
// into a newline, deciding each token from the bytes alone. `text_end` is
// the first sentinel. Tokens are decided while they begin before `limit`
// (at most `text_end`), and `out` has room for `limit - in` bytes: a token
// writes no more bytes than it has.
//
// Stops at the first of: a NUL (of the data, or the sentinel); a
// TAG_BEGIN with fewer than three bytes before `text_end`, a tag that the
// sentinel may cut; `limit`, or up to three bytes behind it when a tag
// began before it. What it stops at is the automaton's to match.
using BlockCopier = Copied (*)(char* in, const char* limit, const char* text_end, char* out);

// The widest vector any path uses; the driver makes at least twice this
// room before each copy, so that a copier never stops for want of room
// before it has done a block.
inline constexpr std::size_t BLOCK_SIZE_MAX = 64;

// The copiers, one per instruction set.
enum class BlockPath { PORTABLE, SSE2, AVX2, AVX512 };

// The copier the driver calls. It starts as one that chooses the widest
// path this processor runs, on the first call.
extern BlockCopier yy_copy_blocks;

// Whether this processor can run `path`.
bool yy_block_path_available(BlockPath path);

// Makes the driver use `path` from now on, when the processor can run it;
// returns whether it could. Only tests choose a path; the scanner itself
// takes the widest.
bool yy_use_block_path(BlockPath path);

const char* yy_block_path_name(BlockPath path);

// The copier of each path (blocks.cpp and blocks_x86.cpp).
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out);
#if defined(__x86_64__)
Copied yy_copy_sse2(char* in, const char* limit, const char* text_end, char* out);
Copied yy_copy_avx2(char* in, const char* limit, const char* text_end, char* out);
Copied yy_copy_avx512(char* in, const char* limit, const char* text_end, char* out);
#endif

}  // namespace br2nl

#endif
