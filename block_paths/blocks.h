// The block path: copying text whose tokens can be decided without the
// automaton, many bytes at a time (the essay is in kernel.h).
#ifndef BR2NL_BLOCK_PATHS_BLOCKS_H
#define BR2NL_BLOCK_PATHS_BLOCKS_H

#include <cstddef>

#include "block_paths/paths.h"

namespace br2nl {

// Where a copy stopped, in the text and in the output.
struct Copied {
    char* in;
    char* out;
};

// Copies the text at `in` to `out` as the rules would, every tag turned
// into a newline, deciding each token from the bytes alone. `text_end` is
// the end of the text (the first sentinel in a store); no byte at or past
// it is read. Tokens are decided while they begin before `limit` (at most
// `text_end`), and `out` has room for `limit - in` bytes: a token writes
// no more bytes than it has. `out` may be `in` itself, or any place at or
// before it: every byte is read before anything is written over it.
//
// Stops at the first of: a TAG_BEGIN with fewer than LOOKAHEAD bytes
// before `text_end`, a tag that the end of the text may cut; `limit`, or
// up to LOOKAHEAD bytes behind it when a tag began before it. A NUL is an
// ordinary byte. What it stops at is the automaton's to match.
using BlockCopier = Copied (*)(char* in, const char* limit, const char* text_end, char* out);

// Copies the text from `in` to `text_end`, where the input ends, as the
// rules would: to its end, each TAG_BEGIN too close to it for a tag a
// token by itself. `text` is where the text begins, at or before `in`: the
// bytes between are read (in place they may be output already) but not
// converted, so that the last block may end at `text_end` instead of
// reading past it. `out` has room for `text_end - in` bytes, and may be
// `in` or lie before it. Returns the number of bytes written.
using FinalCopier = std::size_t (*)(const char* text, char* in, const char* text_end, char* out);

// Converts the text from `in` to `text_end` in HTML mode: every plain byte
// copied, and at each candidate (html_candidates.h) what the recogniser
// says, a newline for a tag, the '<' alone for none. `input_ends` says
// whether the input ends at `text_end`. Stops at `text_end`, or at a
// candidate the recogniser leaves undecided, which the bytes behind
// `text_end` decide: one fewer than HTML_TAG_MAX bytes before it at most.
// `text` is where the text begins, at or before `in`, read as for a
// FinalCopier. `out` has room for `text_end - in` bytes, and may be `in`
// or lie before it; no byte is written at or past where the copy stopped.
using HtmlCopier = Copied (*)(const char* text, char* in, const char* text_end, bool input_ends, char* out);

// A path's copiers: the scanner's, which leaves what the end of a buffer
// may cut to the automaton, the conversions', for a text that the input
// ends with, and the HTML mode's.
struct BlockCopiers {
    BlockCopier copy;
    FinalCopier copy_to_end;
    HtmlCopier copy_html;
};

// The widest vector any path uses; the driver makes at least twice this
// room before each copy, so that a copier never stops for want of room
// before it has done a block.
inline constexpr std::size_t BLOCK_SIZE_MAX = 64;

// Each path's copiers, an explicit specialization in the path's file for
// each way its instructions run. A native one is defined only where the
// build's processor is the row's (paths.cpp asks for no other), and
// chosen only where this processor has the row's features. Declared
// here, so that a wider path calls its narrower one directly. Hidden
// spelled out: g++ exports explicit specializations despite
// -fvisibility=hidden.
template <BlockPath P, Instructions H>
__attribute__((visibility("hidden"))) Copied copy_blocks(char* in, const char* limit, const char* text_end, char* out);
template <BlockPath P, Instructions H>
__attribute__((visibility("hidden"))) std::size_t copy_blocks_to_end(const char* text, char* in, const char* text_end,
                                                                     char* out);

template <BlockPath P, Instructions H>
__attribute__((visibility("hidden"))) Copied copy_blocks_html(const char* text, char* in, const char* text_end,
                                                              bool input_ends, char* out);

template <BlockPath P, Instructions H>
inline constexpr BlockCopiers COPIERS{copy_blocks<P, H>, copy_blocks_to_end<P, H>, copy_blocks_html<P, H>};

// The copiers the driver and the conversions (br2nl_convert()) call. They
// start as ones that choose the widest path this processor runs, on the
// first call. Conversions run in any number of threads, so the first call
// may choose in several at once while tests choose too: the pointer is
// read and written atomically. Relaxed loads and stores are enough, since
// the pointer is all that passes between threads; the copiers it points to
// are constant and there from the start. Such a load is a plain one, so
// the driver's call costs what it did. The compiler's atomic builtins, not
// <atomic>: that header does not compile against musl's.
extern const BlockCopiers* yy_copy_blocks;

inline const BlockCopiers& yy_block_copiers_in_use() { return *__atomic_load_n(&yy_copy_blocks, __ATOMIC_RELAXED); }

// The copiers of `path` with their instructions run as `how` says; null
// when this processor or this build cannot run them.
const BlockCopiers* yy_block_copiers(BlockPath path, Instructions how = Instructions::NATIVE);

// The widest path this processor runs natively, which the scanner takes.
BlockPath yy_widest_block_path();

// Makes the driver use that copier from now on, when there is one;
// returns whether there was. Only tests and benchmarks choose a path; the
// scanner itself takes the widest native one.
bool yy_use_block_path(BlockPath path, Instructions how = Instructions::NATIVE);

const char* yy_block_path_name(BlockPath path);

// The copies a word or a byte at a time: the tail of every path's scanner
// copier, and the whole of a text too short for a block.
Copied yy_copy_portable(char* in, const char* limit, const char* text_end, char* out);
std::size_t yy_copy_portable_to_end(const char* text, char* in, const char* text_end, char* out);
Copied yy_copy_html_bytes(const char* text, char* in, const char* text_end, bool input_ends, char* out);

// Those as a set: what the narrowest block paths hand the bytes their
// blocks leave.
inline constexpr BlockCopiers BYTE_COPIERS{yy_copy_portable, yy_copy_portable_to_end, yy_copy_html_bytes};

}  // namespace br2nl

#endif
