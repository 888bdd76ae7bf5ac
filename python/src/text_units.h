// The conversion of a str's code units wider than a byte, in both modes.
//
// A str holds Latin-1 (one byte), UCS-2 or UCS-4 code units. Every byte of
// a tag in either mode is ASCII, and the tags are read off code units as
// off bytes: an ASCII code unit is the byte of the same value, and any
// code unit above 127 is, to either rule, an ordinary byte, as bytes
// 128-255 are. So a code unit 0x13C is not a '<', and U+20AC inside an
// attribute value is part of the value.
//
// Whole steps of two- and four-byte units go through the block paths
// (block_paths/code_units.h), which convert the default mode's tags and
// stop at the HTML mode's candidates; the rest of a text, fewer units than
// a step and its lookahead, and every candidate the HTML mode's copier
// stops at, go to find_tag_begin() and the recognisers here, which know
// whether the input ends.
#ifndef BR2NL_PYTHON_TEXT_UNITS_H
#define BR2NL_PYTHON_TEXT_UNITS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_paths/code_units.h"
#include "block_paths/tags.h"
#include "html/tag_length.h"

namespace br2nl::python {

enum class Mode { DEFAULT, HTML };

// Results of tag_length() other than a length; the HTML rule's, so that a
// length in either mode lies between them.
inline constexpr std::size_t NO_TAG = HTML_NO_TAG;
inline constexpr std::size_t UNDECIDED = HTML_UNDECIDED;
static_assert(TAG_LENGTH < UNDECIDED);

// An ASCII byte as a code unit: the same value.
template <typename Unit>
constexpr Unit unit_of(char byte) {
    return static_cast<Unit>(static_cast<unsigned char>(byte));
}

// The byte the HTML rule reads for a code unit: the unit itself when it is
// ASCII, else a byte of the class that every byte from 128 on is in.
inline constexpr char ORDINARY_HIGH_BYTE = static_cast<char>(0x80);
static_assert(
    [] {
        for (int byte = 128; byte < 256; ++byte)
            if (html_class_of(static_cast<unsigned char>(byte)) != html_class_of(0x80)) return false;
        return true;
    }(),
    "every code unit above 127 reads as one byte to the HTML rule");

template <typename Unit>
constexpr char narrowed(Unit unit) {
    return unit < 0x80 ? static_cast<char>(unit) : ORDINARY_HIGH_BYTE;
}

// The first TAG_BEGIN code unit at or after `p`, or `end`: the candidates
// of both modes, since every tag of either begins with it. memchr finds
// its byte at the speed of the C library; a hit that is not a whole
// TAG_BEGIN unit (part of U+043C, say) is passed over.
template <typename Unit>
const Unit* find_tag_begin(const Unit* p, const Unit* end) {
    const char* bytes = reinterpret_cast<const char*>(p);
    const char* const bytes_end = reinterpret_cast<const char*>(end);
    while (const void* hit = std::memchr(bytes, TAG_BEGIN, static_cast<std::size_t>(bytes_end - bytes))) {
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - reinterpret_cast<const char*>(p));
        const Unit* unit = p + offset / sizeof(Unit);
        if (*unit == unit_of<Unit>(TAG_BEGIN)) return unit;
        bytes = reinterpret_cast<const char*>(unit + 1);
    }
    return end;
}

// The HTML rule's length of the tag at the TAG_BEGIN unit `p`, in a text
// that ends at `end`, by html_tag_length() over the units narrowed to
// bytes. Most candidates are decided within their first few units, so
// those are narrowed first, and the rest of the bound only when they
// leave the tag undecided.
template <typename Unit>
std::size_t html_tag_length_of_units(const Unit* p, const Unit* end, bool input_ends) {
    char window[HTML_TAG_MAX];
    const std::size_t available = std::min(static_cast<std::size_t>(end - p), HTML_TAG_MAX);
    std::size_t ready = 0;
    for (const std::size_t wanted : {std::size_t{16}, HTML_TAG_MAX}) {
        const std::size_t n = std::min(available, wanted);
        for (; ready < n; ++ready) window[ready] = narrowed(p[ready]);
        const bool all = n == available;
        const std::size_t length = html_tag_length(window, window + n, all && input_ends);
        if (length != HTML_UNDECIDED || all) return length;
    }
    return NO_TAG;  // not reached: the second round narrows all there is
}

// The default rule's length of the tag at the TAG_BEGIN unit `p`: one of
// the library's tags, a code unit for each of its bytes.
template <typename Unit>
std::size_t default_tag_length_of_units(const Unit* p, const Unit* end, bool input_ends) {
    const std::size_t n = std::min(static_cast<std::size_t>(end - p), TAG_LENGTH);
    if (!some_tag_begins_with(p, n, unit_of<Unit>)) return NO_TAG;
    if (n == TAG_LENGTH) return TAG_LENGTH;
    return input_ends ? NO_TAG : UNDECIDED;
}

template <typename Unit>
std::size_t tag_length_of_units(Mode mode, const Unit* p, const Unit* end, bool input_ends) {
    return mode == Mode::HTML ? html_tag_length_of_units(p, end, input_ends)
                              : default_tag_length_of_units(p, end, input_ends);
}

// The block path's copier of `mode` in `copiers` for `len` units of this
// width; none for one-byte units, which a whole text converts as bytes.
template <typename Unit>
UnitCopier<Unit> unit_copier(Mode mode, const CodeUnitCopiers& copiers, std::ptrdiff_t len) {
    if constexpr (sizeof(Unit) == 1) {
        return nullptr;
    } else {
        const UnitCopiers<Unit>& of_width = copiers.of_width<Unit>();
        if (mode == Mode::HTML) return of_width.to_html_candidate;
        return static_cast<std::size_t>(len) * sizeof(Unit) >= STREAMED_FROM ? of_width.convert_streamed
                                                                             : of_width.convert;
    }
}

struct UnitsConverted {
    std::ptrdiff_t read;     // code units of the input converted
    std::ptrdiff_t written;  // code units written
    // Every unit above 127 of the input that is not in the output (a
    // converted tag's, or one left unread) is at most this; the default
    // mode's tags, which the block path converts unseen, are ASCII.
    std::uint32_t widest_left_out;
};

// Converts the `len` code units at `in` into `out`, which has room for as
// many and may be `in` itself. When the input does not end with them
// (`input_ends` false), stops at the first candidate that only the units
// behind them decide, fewer than HTML_TAG_MAX from the end; else reads
// them all. The block path's copiers are `copiers`' (tests choose them).
template <typename Unit>
UnitsConverted convert_units(Mode mode, const Unit* in, std::ptrdiff_t len, bool input_ends, Unit* out,
                             const CodeUnitCopiers& copiers = yy_code_unit_copiers_in_use()) {
    const UnitCopier<Unit> copy = unit_copier<Unit>(mode, copiers, len);
    const Unit* p = in;
    const Unit* const end = in + len;
    Unit* o = out;
    Unit widest_left_out = 0;
    for (;;) {
        if (copy) {
            const UnitsCopied<Unit> copied = copy(p, end, o);
            p = copied.in;
            o = copied.out;
        }
        const Unit* const begin = find_tag_begin(p, end);
        std::memmove(o, p, static_cast<std::size_t>(begin - p) * sizeof(Unit));
        o += begin - p;
        p = begin;
        if (begin == end) break;
        const std::size_t length = tag_length_of_units(mode, begin, end, input_ends);
        if (length == UNDECIDED) {
            widest_left_out = std::max(widest_left_out, *std::max_element(begin, end));
            break;
        }
        if (length == NO_TAG) {
            *o++ = unit_of<Unit>(TAG_BEGIN);
            p = begin + 1;
            continue;
        }
        *o++ = unit_of<Unit>('\n');
        p = begin + length;
        widest_left_out = std::max(widest_left_out, *std::max_element(begin, p));
    }
    return {p - in, o - out, widest_left_out};
}

}  // namespace br2nl::python

#endif
