// The tags as byte strings, read off the tables at compile time.
//
// The block path (blocks.h) decides tokens without stepping the automaton:
// it compares bytes with the tags' bytes. That is only right because of
// what this header proves about the seven tables, for every combination of
// classes a match can read:
//
//  - Every byte other than NUL and TAG_BEGIN is a whole token of the
//    any-byte rule by itself: the match loop stops on it without reading
//    the byte behind it.
//  - A match that begins at TAG_BEGIN with three bytes other than NUL
//    behind it reads no further than those three, and is either a tag, all
//    four bytes, or TAG_BEGIN alone as a token of the any-byte rule.
//  - Every class on a tag's path holds exactly one byte, so comparing bytes
//    is comparing classes, and TAG_BEGIN occurs in no tag but at its start,
//    so two tags never overlap and each byte position can be decided on
//    its own.
//
// A NUL of the data is matched in NUL_CLASS (the end-of-buffer action re-
// runs it so), and NUL_CLASS is one of the classes the first two points
// cover: the block path copies a NUL of the data like any other byte.
//
// The conversion of text in pieces (conversion/convert.cpp) rests on two more:
// at the end of a piece, a match at TAG_BEGIN with fewer than three bytes
// behind it waits for more exactly when those bytes are a tag's first ones
// (else it is TAG_BEGIN alone); and when the input ends behind a tag's
// first bytes, each of them is a token by itself.
#ifndef BR2NL_BLOCK_PATHS_TAGS_H
#define BR2NL_BLOCK_PATHS_TAGS_H

#include <cstddef>

#include "scanner/tables.h"

namespace br2nl {

// The one byte that can begin a token longer than itself.
inline constexpr char TAG_BEGIN = '<';
inline constexpr std::size_t TAG_LENGTH = 4;

// The bytes past a tag's first one: the lookahead a block needs before the
// first sentinel, and how far a tag reaches into the next block.
inline constexpr std::size_t LOOKAHEAD = TAG_LENGTH - 1;

struct MatchResult {
    int action;          // 0 when the bytes given do not decide the match
    std::size_t length;  // of the token, in bytes
};

// The match loop and the choice of the longest accepted prefix, from the
// start state over `n` classes; undecided when the loop wants more, unless
// the input ends behind them: then the driver takes the longest accepted
// prefix of what it has.
constexpr MatchResult match_classes(const YY_CHAR* classes, std::size_t n, bool input_ends = false) {
    yy_state_type s = 1;
    MatchResult last_accepting{};
    for (std::size_t i = 0; i < n; ++i) {
        if (yy_accept[static_cast<std::size_t>(s)] != 0) last_accepting = {yy_accept[static_cast<std::size_t>(s)], i};
        s = yy_transition(s, classes[i]);
        if (yy_base[static_cast<std::size_t>(s)] == JAM_BASE) {
            if (yy_accept[static_cast<std::size_t>(s)] != 0) return {yy_accept[static_cast<std::size_t>(s)], i + 1};
            return last_accepting;
        }
    }
    if (!input_ends) return {};
    if (yy_accept[static_cast<std::size_t>(s)] != 0) return {yy_accept[static_cast<std::size_t>(s)], n};
    return last_accepting;
}

// The number of bytes of class `c`, and the last of them.
constexpr int bytes_in_class(YY_CHAR c) {
    int n = 0;
    for (int byte = 0; byte < 256; ++byte) n += yy_class_of(static_cast<unsigned char>(byte)) == c;
    return n;
}

constexpr char byte_of_class(YY_CHAR c) {
    char found = 0;
    for (int byte = 0; byte < 256; ++byte)
        if (yy_class_of(static_cast<unsigned char>(byte)) == c) found = static_cast<char>(byte);
    return found;
}

// Every tag the tables accept, in the order of their classes.
struct TagSet {
    char bytes[8][TAG_LENGTH];
    std::size_t count;
    bool ok;  // every class on a tag's path holds one byte, and there are at most 8 tags
};

constexpr TagSet tags_of_the_tables() {
    TagSet tags{};
    tags.ok = true;
    YY_CHAR c[TAG_LENGTH] = {};
    for (c[0] = 1; c[0] < CLASS_COUNT; ++c[0])
        for (c[1] = 1; c[1] < CLASS_COUNT; ++c[1])
            for (c[2] = 1; c[2] < CLASS_COUNT; ++c[2])
                for (c[3] = 1; c[3] < CLASS_COUNT; ++c[3]) {
                    const MatchResult m = match_classes(c, TAG_LENGTH);
                    if (m.action != ACTION_TAG) continue;
                    if (m.length != TAG_LENGTH || tags.count == 8) {
                        tags.ok = false;
                        continue;
                    }
                    for (std::size_t i = 0; i < TAG_LENGTH; ++i) {
                        if (bytes_in_class(c[i]) != 1) tags.ok = false;
                        tags.bytes[tags.count][i] = byte_of_class(c[i]);
                    }
                    ++tags.count;
                }
    return tags;
}

inline constexpr TagSet TAGS = tags_of_the_tables();

// Whether the `n` items at `p` (at most TAG_LENGTH) are the first `n` of
// some tag, each item compared with `as(byte)` of the tag's byte.
template <class Item, class As>
constexpr bool some_tag_begins_with(const Item* p, std::size_t n, As as) {
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        bool same = true;
        for (std::size_t i = 0; i < n; ++i) same = same && p[i] == as(TAGS.bytes[t][i]);
        if (same) return true;
    }
    return false;
}

// Whether the `n` bytes at `p` (at most TAG_LENGTH) are the first `n` of
// some tag: with n == TAG_LENGTH, a tag.
constexpr bool begins_like_a_tag(const char* p, std::size_t n) {
    return some_tag_begins_with(p, n, [](char byte) { return byte; });
}

// The bit by which an ASCII letter's two cases differ.
inline constexpr char CASE_BIT = 0x20;

// The first tag's second byte with CASE_BIT set, how its middle bytes
// differ, and its last byte: what is_tag_middle() and the vector paths
// that find tags by case compare with.
inline constexpr char TAG_SECOND_FOLDED = static_cast<char>(TAGS.bytes[0][1] | CASE_BIT);
inline constexpr char TAG_MIDDLE_DIFFERENCE = static_cast<char>(TAGS.bytes[0][1] ^ TAGS.bytes[0][2]);
inline constexpr char TAG_LAST = TAGS.bytes[0][TAG_LENGTH - 1];

// Whether `second` and `third` are a tag's middle bytes, told with two
// compares however many tags there are: `second` with CASE_BIT set must
// be TAG_SECOND_FOLDED, and `third` must differ from `second` as the
// first tag's do. That is right exactly when the tags are one word in two
// cases (TAG_MIDDLES_BY_CASE).
constexpr bool is_tag_middle(char second, char third) {
    return static_cast<char>(second | CASE_BIT) == TAG_SECOND_FOLDED &&
           static_cast<char>(second ^ third) == TAG_MIDDLE_DIFFERENCE;
}

// Whether is_tag_middle() is right for every two bytes, and every tag
// begins with TAG_BEGIN and ends with TAG_LAST, so that a tag is found with four
// compares a byte: TAG_BEGIN, the middle, the last byte. It accepts every
// tag's middle, and as many pairs of bytes in all as there are tags: no
// other pair, since the tags are distinct.
inline constexpr bool TAG_MIDDLES_BY_CASE = [] {
    std::size_t accepted = 0;
    for (int second = 0; second < 256; ++second)
        for (int third = 0; third < 256; ++third)
            accepted += is_tag_middle(static_cast<char>(second), static_cast<char>(third));
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        const char* tag = TAGS.bytes[t];
        if (tag[0] != TAG_BEGIN || tag[3] != TAG_LAST || !is_tag_middle(tag[1], tag[2])) return false;
    }
    return accepted == TAGS.count;
}();

namespace tag_checks {

constexpr bool tags_begin_alone() {
    for (std::size_t t = 0; t < TAGS.count; ++t) {
        if (TAGS.bytes[t][0] != TAG_BEGIN) return false;
        for (std::size_t i = 1; i < TAG_LENGTH; ++i)
            if (TAGS.bytes[t][i] == TAG_BEGIN || TAGS.bytes[t][i] == 0) return false;
    }
    return true;
}

// Whether a match that begins with class `c` stops at once, a token of
// the any-byte rule, whatever follows.
constexpr bool class_is_a_whole_token(YY_CHAR c) {
    const auto s = static_cast<std::size_t>(yy_transition(1, c));
    return yy_base[s] == JAM_BASE && yy_accept[s] == ACTION_ANY_BYTE;
}

// Bytes other than NUL and TAG_BEGIN stop the loop at once, whatever
// follows; TAG_BEGIN needs the byte behind it.
constexpr bool other_bytes_are_whole_tokens() {
    for (int byte = 1; byte < 256; ++byte)
        if (class_is_a_whole_token(yy_class_of(static_cast<unsigned char>(byte))) ==
            (byte == static_cast<unsigned char>(TAG_BEGIN)))
            return false;
    return true;
}

// Behind TAG_BEGIN, any three classes but NUL's decide the match: a tag,
// or TAG_BEGIN alone.
constexpr bool three_bytes_decide_a_match_at_tag_begin() {
    YY_CHAR c[TAG_LENGTH] = {yy_class_of(static_cast<unsigned char>(TAG_BEGIN))};
    for (c[1] = 1; c[1] < CLASS_COUNT; ++c[1])
        for (c[2] = 1; c[2] < CLASS_COUNT; ++c[2])
            for (c[3] = 1; c[3] < CLASS_COUNT; ++c[3]) {
                const MatchResult m = match_classes(c, TAG_LENGTH);
                const bool tag = m.action == ACTION_TAG && m.length == TAG_LENGTH;
                const bool alone = m.action == ACTION_ANY_BYTE && m.length == 1;
                if (!tag && !alone) return false;
            }
    return true;
}

// The classes of a tag's first `n` bytes; every class on a tag's path
// holds one byte, so these are the byte strings begins_like_a_tag() finds.
constexpr bool classes_begin_a_tag(const YY_CHAR* c, std::size_t n) {
    return some_tag_begins_with(c, n, [](char byte) { return yy_class_of(static_cast<unsigned char>(byte)); });
}

// At the end of a piece of text with more to come, a match at TAG_BEGIN
// with fewer than three bytes behind it waits for more exactly when those
// bytes are a tag's first ones; otherwise it is TAG_BEGIN alone, whatever
// follows. So a piece holds back a tag's first bytes and nothing else.
constexpr bool only_tag_beginnings_wait() {
    const YY_CHAR begin = yy_class_of(static_cast<unsigned char>(TAG_BEGIN));
    for (std::size_t n = 1; n < TAG_LENGTH; ++n) {
        std::size_t combinations = 1;
        for (std::size_t i = 1; i < n; ++i) combinations *= CLASS_COUNT - 1;
        for (std::size_t k = 0; k < combinations; ++k) {
            YY_CHAR c[TAG_LENGTH] = {begin};
            for (std::size_t i = 1, rest = k; i < n; ++i, rest /= CLASS_COUNT - 1)
                c[i] = static_cast<YY_CHAR>(1 + rest % (CLASS_COUNT - 1));
            const MatchResult m = match_classes(c, n);
            const bool waits = m.action == 0;
            if (waits != classes_begin_a_tag(c, n)) return false;
            if (!waits && (m.action != ACTION_ANY_BYTE || m.length != 1)) return false;
        }
    }
    return true;
}

// When the input ends behind a tag's first bytes, TAG_BEGIN is a token by
// itself, and so is each byte behind it (other_bytes_are_whole_tokens()):
// what was held back comes out as it went in.
constexpr bool tag_beginnings_end_as_bytes() {
    for (std::size_t t = 0; t < TAGS.count; ++t)
        for (std::size_t n = 1; n < TAG_LENGTH; ++n) {
            YY_CHAR c[TAG_LENGTH] = {};
            for (std::size_t i = 0; i < n; ++i) c[i] = yy_class_of(static_cast<unsigned char>(TAGS.bytes[t][i]));
            const MatchResult m = match_classes(c, n, true);
            if (m.action != ACTION_ANY_BYTE || m.length != 1) return false;
        }
    return true;
}

static_assert(TAGS.ok && TAGS.count == 2, "the tags are not two strings of four bytes with a class each");
static_assert(tags_begin_alone(), "a tag holds TAG_BEGIN or a NUL past its first byte");
static_assert(other_bytes_are_whole_tokens(), "a byte other than TAG_BEGIN can begin a longer token");
static_assert(three_bytes_decide_a_match_at_tag_begin(), "a match at TAG_BEGIN may read more than three bytes");
static_assert(NUL_CLASS != 0, "a NUL of the data must match like one of the classes checked here");
static_assert(class_is_a_whole_token(NUL_CLASS), "a NUL of the data can begin a longer token");
static_assert(only_tag_beginnings_wait(), "a match at TAG_BEGIN cut short waits for more, yet begins no tag");
static_assert(tag_beginnings_end_as_bytes(), "a tag's first bytes at the end of the input are not bytes alone");

}  // namespace tag_checks

// Whether the TAG_LENGTH bytes at `p` are a tag.
inline bool is_tag(const char* p) { return begins_like_a_tag(p, TAG_LENGTH); }

}  // namespace br2nl

#endif
