// The HTML mode's short tags: the spellings in which real HTML writes
// nearly every line break, which the block paths decide in registers, as
// the default mode decides its two tags, so that only the rare longer
// tags and near misses go to the recogniser (html/tag_length.h).
//
// A candidate (html_candidates.h) that is one of these shapes is that
// tag, as long as the shape, whatever follows: the checks below run the
// recogniser over every case of every shape. A candidate that no shape
// matches is what the recogniser decides, unless it is not even a tag's
// beginning ("<br" or "</br"), and then it is a '<' like any other. The
// shapes hold no '<' past their first byte, so no candidate begins
// inside one and two of them never overlap: each lane is decided alone.
#ifndef BR2NL_BLOCK_PATHS_HTML_SHORT_TAGS_H
#define BR2NL_BLOCK_PATHS_HTML_SHORT_TAGS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_paths/html_candidates.h"
#include "block_paths/tags.h"
#include "html/tag_length.h"

namespace br2nl {

// Bytes compared one by one, each with the bits of its `ors` set first:
// a letter in either case (CASE_BIT), or any byte of a class.
struct HtmlShape {
    char bytes[8];
    std::uint8_t ors[8];
    std::size_t length;

    // Whether `byte` is one that the shape's i-th compare takes.
    constexpr bool takes(std::size_t i, char byte) const { return static_cast<char>(byte | ors[i]) == bytes[i]; }
};

// `text` with its letters in either case and every other byte as it is.
template <std::size_t N>
constexpr HtmlShape spelled(const char (&text)[N]) {
    static_assert(N - 1 <= 8);
    HtmlShape s{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        s.bytes[i] = text[i];
        s.ors[i] = text[i] >= 'a' && text[i] <= 'z' ? CASE_BIT : 0;
    }
    s.length = N - 1;
    return s;
}

// The beginnings of every tag but "<br>", which a short tag or the
// recogniser decides: "<br" and a space, a '/' or a byte from 8 to 15
// (TAB, LF, FF and CR among them, and four that the recogniser turns
// down), or "</br". "<br" and any other byte is no tag but a short one.
inline constexpr HtmlShape HTML_OPEN_SPACE = spelled("<br ");
inline constexpr HtmlShape HTML_OPEN_SLASH = spelled("<br/");
inline constexpr HtmlShape HTML_OPEN_CONTROL = [] {
    HtmlShape s = spelled("<br\x0f");
    s.ors[3] = 0x07;
    return s;
}();
inline constexpr HtmlShape HTML_CLOSE_OPEN = spelled("</br");

// The candidates' two beginnings (html_candidates.h) as shapes, for a path
// that finds them with the shapes' algebra.
inline constexpr HtmlShape HTML_CANDIDATE_OPEN = spelled("<br");
inline constexpr HtmlShape HTML_CANDIDATE_CLOSE = spelled("</b");

// The short tags, by length.
inline constexpr HtmlShape HTML_BR = spelled("<br>");
inline constexpr HtmlShape HTML_BR_SLASH = spelled("<br/>");
inline constexpr HtmlShape HTML_BR_SPACE = spelled("<br >");
inline constexpr HtmlShape HTML_CLOSE_BR = spelled("</br>");
inline constexpr HtmlShape HTML_BR_SPACE_SLASH = spelled("<br />");

inline constexpr std::size_t HTML_SHORT_TAG_MAX = 6;

// The bytes behind a candidate's '<' that the blocks read: the longest
// short tag's.
inline constexpr std::size_t HTML_LOOKAHEAD = HTML_SHORT_TAG_MAX - 1;

// Where in a block short tags of each length begin, and where any tag
// may (`begins`: the beginnings above), bit i for the byte at
// p + i. The kernel finds them (html_tags_of() in kernel.h) with the
// lane algebra of each path's compares, Ops::HtmlLanes: shape<S>(p), the
// lanes where the shape S begins, either(a, b), and mask_of(lanes).
struct HtmlTags {
    std::uint64_t four;
    std::uint64_t five;
    std::uint64_t six;
    std::uint64_t begins;
};

// A shape's compares made on a word of the bytes at a candidate,
// numbered as load_8() numbers them (byte i at bits 8i on): within its
// length, the bytes with its `ors` set are its bytes.
struct HtmlShapeWord {
    std::uint64_t ors = 0;
    std::uint64_t within = 0;
    std::uint64_t bytes = 0;

    constexpr explicit HtmlShapeWord(const HtmlShape& s) {
        for (std::size_t i = 0; i < s.length; ++i) {
            ors |= std::uint64_t{s.ors[i]} << (8 * i);
            within |= std::uint64_t{0xff} << (8 * i);
            bytes |= std::uint64_t{static_cast<unsigned char>(s.bytes[i])} << (8 * i);
        }
    }

    constexpr bool takes(std::uint64_t word) const { return ((word | ors) & within) == bytes; }
};

// The HTML_SHORT_TAG_MAX bytes at p, numbered as load_8() numbers them;
// no byte behind them is read, as a candidate's lookahead ends there. Two
// loads into registers: a copy of six bytes into a word in memory would
// have the word's load wait for both stores.
inline std::uint64_t load_short_tag(const char* p) {
    static_assert(HTML_SHORT_TAG_MAX == 6);
    std::uint32_t head;
    std::uint16_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + 4, 2);
    if constexpr (std::endian::native != std::endian::little) {
        head = __builtin_bswap32(head);
        tail = __builtin_bswap16(tail);
    }
    return head | std::uint64_t{tail} << 32;
}

// The short tags and beginnings of a step at `in`, which has its
// lookahead, decided at its candidates one by one: each shape is one
// compare of a word there. Where a step holds a few candidates, as text
// dense in tags does, that is fewer operations than the lanes' compare
// of every shape's every byte (html_tags_of() in kernel.h), which is what
// a path without vector registers pays most for. Every shape begins at a
// candidate (checked below), so none is missed.
inline HtmlTags html_tags_at_candidates(const char* in, std::uint64_t candidates) {
    static constexpr HtmlShapeWord FOUR(HTML_BR);
    static constexpr HtmlShapeWord FIVES[] = {HtmlShapeWord(HTML_BR_SLASH), HtmlShapeWord(HTML_BR_SPACE),
                                              HtmlShapeWord(HTML_CLOSE_BR)};
    static constexpr HtmlShapeWord SIX(HTML_BR_SPACE_SLASH);
    static constexpr HtmlShapeWord BEGINS[] = {HtmlShapeWord(HTML_OPEN_SPACE), HtmlShapeWord(HTML_OPEN_SLASH),
                                               HtmlShapeWord(HTML_OPEN_CONTROL), HtmlShapeWord(HTML_CLOSE_OPEN)};
    HtmlTags t{};
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::uint64_t word = load_short_tag(in + std::countr_zero(candidates));
        const std::uint64_t at = candidates & (~candidates + 1);
        // Arithmetic, not branches: which shape a candidate is goes either
        // way at random.
        const auto where_takes = [word, at](const auto&... shapes) {
            return at & (std::uint64_t{0} - (std::uint64_t{shapes.takes(word)} | ...));
        };
        t.four |= where_takes(FOUR);
        t.five |= where_takes(FIVES[0], FIVES[1], FIVES[2]);
        t.six |= where_takes(SIX);
        t.begins |= where_takes(BEGINS[0], BEGINS[1], BEGINS[2], BEGINS[3]);
    }
    return t;
}

namespace html_short_tag_checks {

// Whether the recogniser reads every text that the short tag `s` takes as
// a tag of exactly its length. The texts are counted through, each byte
// over those its compare takes, as an odometer turns.
constexpr bool reads_every_text(const HtmlShape& s) {
    int bytes[8] = {};
    const auto first_from = [&s](std::size_t i, int b) {
        while (b < 256 && !s.takes(i, static_cast<char>(b))) ++b;
        return b;
    };
    for (std::size_t i = 0; i < s.length; ++i) bytes[i] = first_from(i, 0);
    for (;;) {
        char text[8] = {};
        for (std::size_t i = 0; i < s.length; ++i) text[i] = static_cast<char>(bytes[i]);
        if (html_tag_length(text, text + s.length, false) != s.length) return false;
        // The next text: the first byte that can move on does, and the
        // ones before it start over.
        std::size_t i = 0;
        for (; i < s.length; ++i) {
            bytes[i] = first_from(i, bytes[i] + 1);
            if (bytes[i] < 256) break;
            bytes[i] = first_from(i, 0);
        }
        if (i == s.length) return true;
    }
}

// Every byte behind "<br" (in any case) that leaves the recogniser
// undecided begins one of the beginnings, or makes "<br>".
constexpr bool open_beginnings_hold_every_tag() {
    for (int b = 0; b < 256; ++b) {
        const char x = static_cast<char>(b);
        const char text[] = {HTML_BEGIN, 'B', 'r', x};
        if (html_tag_length(text, text + 4, false) == HTML_NO_TAG) continue;
        if (!HTML_OPEN_SPACE.takes(3, x) && !HTML_OPEN_SLASH.takes(3, x) && !HTML_OPEN_CONTROL.takes(3, x) &&
            !HTML_BR.takes(3, x))
            return false;
    }
    return true;
}

constexpr bool holds_one_begin(const HtmlShape& s) {
    if (s.bytes[0] != HTML_BEGIN) return false;
    for (std::size_t i = 1; i < s.length; ++i)
        if (s.bytes[i] == HTML_BEGIN) return false;
    return true;
}

// The candidates "</b" that HTML_CLOSE_OPEN turns down, "</b" and a byte
// other than 'r' or 'R', are no tag: with the candidates' own check
// (html_candidates.h) and the one above, every tag begins as a short tag
// or a beginning does.
constexpr bool close_needs_r() {
    for (int b = 0; b < 256; ++b) {
        const char text[] = {HTML_BEGIN, HTML_SLASH, 'b', static_cast<char>(b)};
        const bool r = folded(text[3]) == HTML_R_FOLDED;
        if ((html_tag_length(text, text + 4, false) == HTML_UNDECIDED) != r) return false;
    }
    return true;
}

static_assert(open_beginnings_hold_every_tag(), "a tag begins as no beginning does");
static_assert(reads_every_text(HTML_BR) && reads_every_text(HTML_BR_SLASH) && reads_every_text(HTML_BR_SPACE) &&
                  reads_every_text(HTML_CLOSE_BR) && reads_every_text(HTML_BR_SPACE_SLASH),
              "a short tag is not the recogniser's tag of its length");
static_assert(HTML_BR.length == 4 && HTML_BR_SLASH.length == 5 && HTML_BR_SPACE.length == 5 &&
                  HTML_CLOSE_BR.length == 5 && HTML_BR_SPACE_SLASH.length == HTML_SHORT_TAG_MAX,
              "the short tags are not of the lengths that HtmlTagsOf names");
static_assert(holds_one_begin(HTML_BR) && holds_one_begin(HTML_BR_SLASH) && holds_one_begin(HTML_BR_SPACE) &&
                  holds_one_begin(HTML_CLOSE_BR) && holds_one_begin(HTML_BR_SPACE_SLASH),
              "a short tag holds a '<' past its first byte, so two could overlap");
// Every text that the shape `s` takes begins with a candidate's bytes.
constexpr bool begins_at_a_candidate(const HtmlShape& s) {
    for (int first = 0; first < 256; ++first) {
        if (!s.takes(0, static_cast<char>(first))) continue;
        for (int second = 0; second < 256; ++second) {
            if (!s.takes(1, static_cast<char>(second))) continue;
            for (int third = 0; third < 256; ++third)
                if (s.takes(2, static_cast<char>(third)) &&
                    !is_html_candidate(static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)))
                    return false;
        }
    }
    return true;
}

static_assert(begins_at_a_candidate(HTML_BR) && begins_at_a_candidate(HTML_BR_SLASH) &&
                  begins_at_a_candidate(HTML_BR_SPACE) && begins_at_a_candidate(HTML_CLOSE_BR) &&
                  begins_at_a_candidate(HTML_BR_SPACE_SLASH) && begins_at_a_candidate(HTML_OPEN_SPACE) &&
                  begins_at_a_candidate(HTML_OPEN_SLASH) && begins_at_a_candidate(HTML_OPEN_CONTROL) &&
                  begins_at_a_candidate(HTML_CLOSE_OPEN),
              "a shape begins where no candidate is, so deciding the candidates alone misses it");

constexpr bool takes_three(const HtmlShape& s, char first, char second, char third) {
    return s.takes(0, first) && s.takes(1, second) && s.takes(2, third);
}

// Every candidate, which begins with HTML_BEGIN, is a text that one of the
// candidates' shapes takes; with begins_at_a_candidate() above, the
// shapes take exactly the candidates.
constexpr bool candidate_shapes_take_every_candidate() {
    for (int second = 0; second < 256; ++second) {
        for (int third = 0; third < 256; ++third) {
            const auto b = static_cast<char>(second);
            const auto c = static_cast<char>(third);
            if (is_html_candidate(HTML_BEGIN, b, c) && !takes_three(HTML_CANDIDATE_OPEN, HTML_BEGIN, b, c) &&
                !takes_three(HTML_CANDIDATE_CLOSE, HTML_BEGIN, b, c))
                return false;
        }
    }
    return true;
}

static_assert(HTML_CANDIDATE_OPEN.length == 3 && HTML_CANDIDATE_CLOSE.length == 3 &&
                  begins_at_a_candidate(HTML_CANDIDATE_OPEN) && begins_at_a_candidate(HTML_CANDIDATE_CLOSE) &&
                  candidate_shapes_take_every_candidate(),
              "the candidates' shapes do not take exactly the candidates");
static_assert(close_needs_r(), "\"</b\" and a byte other than 'r' can begin a tag");
static_assert(HTML_BEGIN == TAG_BEGIN, "the packs turn TAG_BEGIN into the newline");

}  // namespace html_short_tag_checks

}  // namespace br2nl

#endif
