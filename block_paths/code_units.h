// The block paths over code units of two and four bytes, the storage of a
// wide Python str: copiers that convert whole steps of units in the
// default mode, or copy them up to the HTML mode's next candidate, on each
// path's instructions (the kernel is code_units_kernel.h).
#ifndef BR2NL_BLOCK_PATHS_CODE_UNITS_H
#define BR2NL_BLOCK_PATHS_CODE_UNITS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "block_paths/paths.h"
#include "block_paths/tags.h"
#include "html/tag_length.h"

namespace br2nl {

// Where a copy of code units stopped, in the text and in the output.
template <class Unit>
struct UnitsCopied {
    const Unit* in;
    Unit* out;
};

// A copier of the code units from `in` towards `end`, where the text ends,
// into `out`, which has room for `end - in` units and lies at or before
// `in`, or apart from the text. A unit is read as a byte: an ASCII unit as
// the byte of its value, any unit above 255 as a byte that no tag holds.
// It goes by steps of UNIT_STEP units and stops where fewer than a step
// and its lookahead are left, so that what it stops at is decided by the
// caller's code, which sees the end of the input:
//
//  - `convert` turns every tag of the default mode into a newline unit;
//    every tag it saw is whole in the text before `end`.
//  - `convert_streamed` writes what `convert` writes, and stores the
//    cache lines it fills whole past the cache where that pays on the path
//    for units of that width (else it stores as `convert` does): for an
//    output too large to stay in the cache (STREAMED_FROM), each of whose
//    lines would otherwise be read before it is overwritten, only to be
//    pushed out by the lines behind it. Its stores are ordered before
//    those that follow the call, as plain ones are.
//  - `to_html_candidate` copies the units before the first candidate of
//    the HTML mode (HTML_CANDIDATE below) and stops at it.
template <class Unit>
using UnitCopier = UnitsCopied<Unit> (*)(const Unit* in, const Unit* end, Unit* out);

template <class Unit>
struct UnitCopiers {
    UnitCopier<Unit> convert;
    UnitCopier<Unit> convert_streamed;
    UnitCopier<Unit> to_html_candidate;
};

// A path's copiers for both widths of code unit.
struct CodeUnitCopiers {
    UnitCopiers<std::uint16_t> two;
    UnitCopiers<std::uint32_t> four;

    template <class Unit>
    const UnitCopiers<Unit>& of_width() const {
        if constexpr (sizeof(Unit) == 2)
            return two;
        else
            return four;
    }
};

// The code units a step takes, as many as a 64-bit mask has bits.
inline constexpr std::size_t UNIT_STEP = 64;

// The line of the cache, which a store past it fills whole: 64 bytes on
// every x86-64 processor. A step of two-byte units is two lines.
inline constexpr std::size_t CACHE_LINE = 64;
static_assert(UNIT_STEP * 2 % CACHE_LINE == 0);

// The bytes of output from which `convert_streamed` is the faster:
// measured (bench/README.md).
inline constexpr std::size_t STREAMED_FROM = std::size_t{16} << 20;

// The HTML mode's candidates: TAG_BEGIN, an optional HTML_CLOSE, then a
// tag's second byte in either case. Any other TAG_BEGIN begins no tag
// (checked below), so the recogniser is asked at these alone.
inline constexpr char HTML_CLOSE = '/';

// Whether the recogniser turns down every TAG_BEGIN followed by two bytes
// that make no candidate, whatever follows them. A first byte that is
// neither a tag's second byte nor HTML_CLOSE must be turned down on its
// own, without a third byte; after HTML_CLOSE, every second byte that is
// not a tag's second byte. (Few steps, so that clang's constexpr limit
// holds.)
constexpr bool is_tag_second_byte(int byte) {
    for (std::size_t t = 0; t < TAGS.count; ++t)
        if (byte == static_cast<unsigned char>(TAGS.bytes[t][1])) return true;
    return false;
}

constexpr bool candidates_hold_every_tag() {
    constexpr int close = static_cast<unsigned char>(HTML_CLOSE);
    for (int first = 0; first < 256; ++first) {
        if (is_tag_second_byte(first)) continue;
        if (first != close) {
            const char text[2] = {TAG_BEGIN, static_cast<char>(first)};
            if (html_tag_length(text, text + 2, false) != HTML_NO_TAG) return false;
            continue;
        }
        for (int second = 0; second < 256; ++second) {
            if (is_tag_second_byte(second)) continue;
            const char text[3] = {TAG_BEGIN, static_cast<char>(first), static_cast<char>(second)};
            if (html_tag_length(text, text + 3, false) != HTML_NO_TAG) return false;
        }
    }
    return true;
}

static_assert(candidates_hold_every_tag(), "the HTML mode has a tag that begins as no candidate does");

// Each path's copiers, an explicit specialization in the path's file for
// each way its instructions run, as copy_blocks() in blocks.h.
template <BlockPath P, Instructions H, class Unit>
__attribute__((visibility("hidden"))) UnitsCopied<Unit> convert_unit_steps(const Unit* in, const Unit* end, Unit* out);
template <BlockPath P, Instructions H, class Unit>
__attribute__((visibility("hidden"))) UnitsCopied<Unit> convert_unit_steps_streamed(const Unit* in, const Unit* end,
                                                                                    Unit* out);
template <BlockPath P, Instructions H, class Unit>
__attribute__((visibility("hidden"))) UnitsCopied<Unit> copy_units_to_html_candidate(const Unit* in, const Unit* end,
                                                                                     Unit* out);

template <BlockPath P, Instructions H>
inline constexpr CodeUnitCopiers CODE_UNIT_COPIERS{
    {convert_unit_steps<P, H, std::uint16_t>, convert_unit_steps_streamed<P, H, std::uint16_t>,
     copy_units_to_html_candidate<P, H, std::uint16_t>},
    {convert_unit_steps<P, H, std::uint32_t>, convert_unit_steps_streamed<P, H, std::uint32_t>,
     copy_units_to_html_candidate<P, H, std::uint32_t>},
};

// The code-unit copiers of `path` with their instructions run as `how`
// says; null when this processor or this build cannot run them.
const CodeUnitCopiers* yy_code_unit_copiers(BlockPath path, Instructions how = Instructions::NATIVE);

// Those of the widest path this processor runs natively, chosen at the
// first call.
const CodeUnitCopiers& yy_code_unit_copiers_in_use();

}  // namespace br2nl

// Defines the code-unit copiers of the path PATH, its instructions run as
// HOW, from the kernel included in the namespace NS over the unit layer
// UNITS (code_units_kernel.h): in the path's file, beside its byte
// copiers, and inside its target region for the native ones.
#define BR2NL_CODE_UNIT_COPIERS_OF(PATH, HOW, NS, UNITS, UNIT)                                                        \
    template <>                                                                                                       \
    br2nl::UnitsCopied<UNIT> br2nl::convert_unit_steps<PATH, HOW, UNIT>(const UNIT* in, const UNIT* end, UNIT* out) { \
        return NS::convert_steps_of_units<UNITS>(in, end, out);                                                       \
    }                                                                                                                 \
    template <>                                                                                                       \
    br2nl::UnitsCopied<UNIT> br2nl::convert_unit_steps_streamed<PATH, HOW, UNIT>(const UNIT* in, const UNIT* end,     \
                                                                                 UNIT* out) {                         \
        return NS::convert_steps_of_units_streamed<UNITS>(in, end, out);                                              \
    }                                                                                                                 \
    template <>                                                                                                       \
    br2nl::UnitsCopied<UNIT> br2nl::copy_units_to_html_candidate<PATH, HOW, UNIT>(const UNIT* in, const UNIT* end,    \
                                                                                  UNIT* out) {                        \
        return NS::copy_steps_to_html_candidate<UNITS>(in, end, out);                                                 \
    }
#define BR2NL_CODE_UNIT_COPIERS(PATH, HOW, NS, UNITS)               \
    BR2NL_CODE_UNIT_COPIERS_OF(PATH, HOW, NS, UNITS, std::uint16_t) \
    BR2NL_CODE_UNIT_COPIERS_OF(PATH, HOW, NS, UNITS, std::uint32_t)

#endif
