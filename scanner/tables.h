// The automaton that recognises "<br>" and "<BR>", in seven packed tables.
//
// Logically the automaton is a table next[state][class] over 11 states and
// 9 byte classes. The tables hold those 99 transitions in 22 slots:
//
//  - yy_ec maps each of the 256 byte values to its class. Only the bytes
//    that can take part in a tag have classes of their own.
//  - A state's transitions sit in the slots yy_base[state] + class of
//    yy_nxt. Windows of different states overlap wherever their occupied
//    slots do not collide, so yy_chk names the owner of each slot; a
//    lookup that lands in another state's slot fails.
//  - Where a state owns no slot for a class, its default state yy_def
//    supplies the transition. The start states default to the template
//    state 12, which holds their common transitions once and is indexed by
//    the meta-class yy_meta of the class; the template and every other
//    state default to the jam state 11, which owns all nine of its slots.
//
// yy_accept, yy_base, yy_def, yy_nxt and yy_chk are parallel in pairs:
// an edit to one must be checked against its partner. The static
// assertions below rebuild the logical automaton from the tables and check
// the invariants the match loop relies on without testing them per byte.
#ifndef BR2NL_SCANNER_TABLES_H
#define BR2NL_SCANNER_TABLES_H

#include <array>
#include <cstdint>

namespace br2nl {

using yy_state_type = std::int32_t;
using YY_CHAR = std::uint8_t;  // a class or meta-class number

inline constexpr yy_state_type JAM_STATE = 11;  // dead state: no longer match exists
inline constexpr int JAM_BASE = 13;             // yy_base of the states that stop the match loop
inline constexpr yy_state_type FIRST_TEMPLATE_STATE = 12;
inline constexpr YY_CHAR NUL_CLASS = 1;  // the class a NUL byte of the data takes when re-run

// Action numbers that states accept, or that the driver derives.
inline constexpr int ACTION_TAG = 1;       // "<br>" or "<BR>"
inline constexpr int ACTION_ANY_BYTE = 2;  // any single byte
inline constexpr int ACTION_FALLBACK = 3;  // accepted by no state
inline constexpr int ACTION_END_OF_BUFFER = 4;
inline constexpr int ACTION_END_OF_FILE = 5;

// Byte value -> class. Class 0 is NUL alone, 2 newline, 3 '<', 4 '>',
// 5 'B', 6 'R', 7 'b', 8 'r'; every other byte, 128..255 included, is 1.
inline constexpr std::array<std::int32_t, 256> yy_ec = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1,  // 0x00  NUL, '\n'
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x10
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 4, 1,  // 0x30  '<', '>'
    1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40  'B'
    1, 1, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x50  'R'
    1, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60  'b'
    1, 1, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x70  'r'
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x80
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x90
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xA0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xB0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xC0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xD0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xE0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xF0
};

// Class -> meta-class, used only inside the template state.
inline constexpr std::array<std::int32_t, 9> yy_meta = {0, 1, 1, 1, 1, 1, 1, 1, 1};
inline constexpr std::size_t CLASS_COUNT = yy_meta.size();

// Per-state tables. Entry 0 is no state. yy_accept has no entry for the
// template state 12, which is never the current state of a match.
//                                                    state: 0  1   2   3   4   5   6   7   8   9  10  11  12
inline constexpr std::array<std::int16_t, 12> yy_accept = {0, 0, 0, 4, 2, 2, 0, 0, 0, 0, 1, 0};
inline constexpr std::array<std::int16_t, 13> yy_base = {0, 9, 8, 10, 13, 0, 3, 0, 2, 0, 13, 13, 0};
inline constexpr std::array<std::int16_t, 13> yy_def = {0, 12, 12, 11, 11, 11, 11, 11, 11, 11, 11, 0, 11};

// Slot tables: slot i holds the transition of state yy_chk[i] on class
// (or, for the template state, meta-class) i - yy_base[yy_chk[i]].
// clang-format off: the slots stand under their numbers.
//                                          slot: 0  1   2   3   4  5   6  7  8  9  10  11 12 13  14..21
inline constexpr std::array<std::int16_t, 22> yy_nxt = {0, 4, 11, 11, 10, 6,  10, 7,  9,  8,  11,
                                                        5, 5, 3,  11, 11, 11, 11, 11, 11, 11, 11};
inline constexpr std::array<std::int16_t, 22> yy_chk = {0, 12, 0,  0,  9,  5,  8,  5,  7,  6,  3,
                                                        2, 1,  11, 11, 11, 11, 11, 11, 11, 11, 11};
// clang-format on

// The transition from state s on class c. The class turns into its
// meta-class the moment the default chain enters the template state, and
// stays so for the rest of the chain.
constexpr yy_state_type yy_transition(yy_state_type s, YY_CHAR c) {
    while (yy_chk[static_cast<std::size_t>(yy_base[static_cast<std::size_t>(s)] + c)] != s) {
        s = yy_def[static_cast<std::size_t>(s)];
        if (s >= FIRST_TEMPLATE_STATE) c = static_cast<YY_CHAR>(yy_meta[c]);
    }
    return yy_nxt[static_cast<std::size_t>(yy_base[static_cast<std::size_t>(s)] + c)];
}

constexpr YY_CHAR yy_class_of(unsigned char byte) { return static_cast<YY_CHAR>(yy_ec[byte]); }

namespace table_checks {

inline constexpr int STATE_COUNT = 11;  // real states 1..11

// The automaton the tables must encode, written out in full: state on
// class 0 (NUL), 1 (other), 2 ('\n'), 3 ('<'), 4 ('>'), 5 ('B'), 6 ('R'),
// 7 ('b'), 8 ('r').
inline constexpr int LOGICAL_AUTOMATON[STATE_COUNT + 1][CLASS_COUNT] = {
    {},                                    // 0: no state
    {3, 4, 4, 5, 4, 4, 4, 4, 4},           // 1: start
    {3, 4, 4, 5, 4, 4, 4, 4, 4},           // 2: second start state, unused
    {11, 11, 11, 11, 11, 11, 11, 11, 11},  // 3: a class-0 byte read
    {3, 11, 11, 11, 11, 11, 11, 11, 11},   // 4: one byte that cannot begin a tag
    {3, 11, 11, 11, 11, 6, 11, 7, 11},     // 5: "<"
    {3, 11, 11, 11, 11, 11, 8, 11, 11},    // 6: "<B"
    {3, 11, 11, 11, 11, 11, 11, 11, 9},    // 7: "<b"
    {3, 11, 11, 11, 10, 11, 11, 11, 11},   // 8: "<BR"
    {3, 11, 11, 11, 10, 11, 11, 11, 11},   // 9: "<br"
    {3, 11, 11, 11, 11, 11, 11, 11, 11},   // 10: a whole tag
    {3, 11, 11, 11, 11, 11, 11, 11, 11},   // 11: jam
};

// Follows the lookup of one transition and reports whether it stays in
// range and ends within three owner checks (state, template or jam, jam).
constexpr bool lookup_is_bounded(yy_state_type s, YY_CHAR c) {
    for (int checks = 1; checks <= 3; ++checks) {
        if (s < 1 || s > FIRST_TEMPLATE_STATE || c >= static_cast<int>(CLASS_COUNT)) return false;
        const int slot = yy_base[static_cast<std::size_t>(s)] + c;
        if (slot < 0 || slot >= static_cast<int>(yy_nxt.size())) return false;
        if (yy_chk[static_cast<std::size_t>(slot)] == s) return true;
        s = yy_def[static_cast<std::size_t>(s)];
        if (s >= FIRST_TEMPLATE_STATE) c = static_cast<YY_CHAR>(yy_meta[c]);
    }
    return false;
}

constexpr bool tables_encode_the_automaton() {
    for (int s = 1; s <= STATE_COUNT; ++s)
        for (int c = 0; c < static_cast<int>(CLASS_COUNT); ++c)
            if (!lookup_is_bounded(s, static_cast<YY_CHAR>(c)) ||
                yy_transition(s, static_cast<YY_CHAR>(c)) != LOGICAL_AUTOMATON[s][c])
                return false;
    return true;
}

constexpr bool classes_in_range() {
    for (int byte = 0; byte < 256; ++byte) {
        const int c = yy_ec[static_cast<std::size_t>(byte)];
        // Only NUL may be class 0: the sentinel must be the one byte that
        // ends every match, or the loop could run past the buffer.
        if (c < 0 || c >= static_cast<int>(CLASS_COUNT) || (c == 0) != (byte == 0)) return false;
    }
    for (int m : yy_meta)
        if (m < 0 || m >= static_cast<int>(CLASS_COUNT)) return false;
    return true;
}

// Every target of a transition is a state from 3 to 11, so no match ever
// re-enters a start state.
constexpr bool targets_in_range() {
    for (auto target : yy_nxt)
        if (target != 0 && (target < 3 || target > JAM_STATE)) return false;
    return true;
}

// The first byte of every match leads into an accepting state, so a match
// that ends in the jam state always finds a backing-up record from that
// same match.
constexpr bool first_step_accepts() {
    for (int c = 0; c < static_cast<int>(CLASS_COUNT); ++c)
        if (yy_accept[static_cast<std::size_t>(yy_transition(1, static_cast<YY_CHAR>(c)))] == 0) return false;
    return true;
}

// The match loop stops exactly in the states whose base is JAM_BASE: a
// single byte that cannot begin a tag (4), a whole tag (10) and the jam
// state (11). After a class-0 byte it reads exactly one more byte: state 3
// does not stop it, and the jam state it always leads to does.
constexpr bool loop_stops_where_expected() {
    for (int s = 1; s <= STATE_COUNT; ++s)
        if ((yy_base[static_cast<std::size_t>(s)] == JAM_BASE) != (s == 4 || s == 10 || s == JAM_STATE)) return false;
    return yy_accept[3] == ACTION_END_OF_BUFFER;
}

static_assert(classes_in_range(), "yy_ec or yy_meta holds a class out of range");
static_assert(tables_encode_the_automaton(), "the packed tables no longer encode the automaton");
static_assert(targets_in_range(), "a transition leads to a start state or out of range");
static_assert(first_step_accepts(), "a first byte leads into a state that accepts nothing");
static_assert(loop_stops_where_expected(), "the match loop would stop in the wrong states");
static_assert(yy_accept[10] == ACTION_TAG && yy_accept[4] == ACTION_ANY_BYTE && yy_accept[5] == ACTION_ANY_BYTE,
              "the accepting states and the rule actions disagree");

}  // namespace table_checks
}  // namespace br2nl

#endif
