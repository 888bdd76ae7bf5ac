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

// A path's shape:
//   WIDTH               its blocks' bytes
//   PACK                how it left-packs them
//   TAGS_BY_CASE        whether it finds tags by case in its lanes
//                       (is_tag_middle() in tags.h) rather than comparing
//                       each tag's bytes
//   NARROWER<how>       the copiers it hands a text too short for its
//                       blocks, its instructions run as `how`
template <class Shape>
concept X86Shape = requires {
    requires std::is_same_v<decltype(Shape::WIDTH), const std::size_t>;
    requires std::is_same_v<decltype(Shape::PACK), const X86Pack>;
    requires std::is_same_v<decltype(Shape::TAGS_BY_CASE), const bool>;
    requires std::is_same_v<decltype(Shape::template NARROWER<Instructions::NATIVE>), const BlockCopiers>;
};

}  // namespace br2nl

#endif
