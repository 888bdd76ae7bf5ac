// What tells one x86 path from another, beside the instructions of its
// layer: plain constants, so that a path's native copiers and its
// emulation take them from one place (the path's file) and cannot differ.
#ifndef BR2NL_BLOCK_PATHS_X86_SHAPE_H
#define BR2NL_BLOCK_PATHS_X86_SHAPE_H

#include <cstddef>
#include <type_traits>

#include "block_paths/blocks.h"

namespace br2nl {

// How a path left-packs a block (X86Ops::pack() in x86_ops.h).
enum class X86Pack {
    IN_REGISTERS,  // 8 bytes at a time by shifts, with no byte shuffle (SSE2)
    BY_SHUFFLE,    // 8 bytes at a time by a byte shuffle by table (AVX2)
    BY_COMPRESS,   // the whole block by one compress (AVX-512 VBMI2)
};

// How a path finds the tags of a block with its lookahead.
enum class X86Tags {
    BY_CASE,      // in its lanes, as is_tag_middle() (tags.h) tells a tag's middle
    BY_EACH_TAG,  // by the kernel's compares of each tag's bytes, into masks
};

// A path's shape: its blocks' bytes, how it left-packs them, how it finds
// tags, and the path it hands a text too short for its blocks, run as it
// is itself (none: the byte copiers).
template <std::size_t W, X86Pack P, X86Tags T, BlockPath... NARROWER_PATH>
struct X86ShapeOf {
    static_assert(sizeof...(NARROWER_PATH) <= 1);
    static constexpr std::size_t WIDTH = W;
    static constexpr X86Pack PACK = P;
    static constexpr bool TAGS_BY_CASE = T == X86Tags::BY_CASE;
    template <Instructions HOW>
    static constexpr BlockCopiers NARROWER = [] {
        if constexpr (sizeof...(NARROWER_PATH) == 0)
            return BYTE_COPIERS;
        else
            return COPIERS<NARROWER_PATH..., HOW>;
    }();
};

template <class Shape>
concept X86Shape = requires {
    requires std::is_same_v<decltype(Shape::WIDTH), const std::size_t>;
    requires std::is_same_v<decltype(Shape::PACK), const X86Pack>;
    requires std::is_same_v<decltype(Shape::TAGS_BY_CASE), const bool>;
    requires std::is_same_v<decltype(Shape::template NARROWER<Instructions::NATIVE>), const BlockCopiers>;
};

}  // namespace br2nl

#endif
