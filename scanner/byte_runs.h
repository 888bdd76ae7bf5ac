// Runs of bytes that are whole tokens by themselves, skipped in one search.
//
// Most bytes cannot begin a tag: from the start state they lead straight
// into a state where the match loop stops and the any-byte rule accepts.
// Such a byte is a complete one-byte token whatever follows it, so a run of
// them is a run of tokens the driver can hand to the output in one piece,
// without stepping the automaton over each byte.
//
// The run ends at the first byte outside that set. The set is derived from
// the tables, and a static assertion ties it to the search that finds the
// end of a run: strchrnul() stops at kRunStop or at a NUL, and those must
// be exactly the bytes outside the set. NUL is never in it, so a run also
// ends at the sentinel, which needs no bound, and at a NUL of the data,
// which the driver matches through its own NUL path.
//
// A kRunStop is often a one-byte token as well: when the byte behind it
// jams the automaton, the match backs up to the kRunStop alone. Those bytes
// are derived from the tables too, and the run goes on across such a stop.
// Reading the byte behind a stop is safe: at worst it is the sentinel.
#ifndef BR2NL_SCANNER_BYTE_RUNS_H
#define BR2NL_SCANNER_BYTE_RUNS_H

#include <cstring>

#include "tables.h"

namespace br2nl {

// Every match begins in yy_start, which is this state from the first call
// of yylex() on.
inline constexpr yy_state_type kMatchStartState = 1;

// The one byte besides NUL that can take a match further than itself.
inline constexpr char kRunStop = '<';

// Whether `byte`, at the start of a match, is a whole token of the
// any-byte rule: the loop stops on it without reading the byte behind.
constexpr bool is_single_byte_token(unsigned char byte) {
    const auto s = static_cast<std::size_t>(yy_transition(kMatchStartState, yy_class_of(byte)));
    return yy_base[s] == JAM_BASE && yy_accept[s] == ACTION_ANY_BYTE;
}

constexpr bool run_search_matches_the_tables() {
    for (int byte = 0; byte < 256; ++byte) {
        const bool search_stops = byte == 0 || byte == static_cast<unsigned char>(kRunStop);
        if (is_single_byte_token(static_cast<unsigned char>(byte)) == search_stops) return false;
    }
    return true;
}

static_assert(run_search_matches_the_tables(),
              "the run search stops at other bytes than those that are not whole tokens alone");

// Whether a kRunStop followed by `next` is a one-byte token of the
// any-byte rule: the stop leads into an accepting state that goes on, and
// `next` jams it, so the match backs up to the stop.
constexpr bool stop_is_single_byte_token_before(unsigned char next) {
    const yy_state_type s = yy_transition(kMatchStartState, yy_class_of(static_cast<unsigned char>(kRunStop)));
    return yy_base[static_cast<std::size_t>(s)] != JAM_BASE && yy_accept[static_cast<std::size_t>(s)] == ACTION_ANY_BYTE &&
           yy_transition(s, yy_class_of(next)) == JAM_STATE;
}

struct ByteSet {
    bool contains[256];
};

constexpr ByteSet bytes_that_jam_after_a_stop() {
    ByteSet set{};
    for (int byte = 0; byte < 256; ++byte)
        set.contains[byte] = stop_is_single_byte_token_before(static_cast<unsigned char>(byte));
    return set;
}

inline constexpr ByteSet kJamsAfterStop = bytes_that_jam_after_a_stop();

static_assert(!kJamsAfterStop.contains[0], "a NUL behind a stop must reach the driver's NUL path");

// The end of the run of one-byte tokens that begins at `p`: the first NUL,
// or the first kRunStop that may begin a longer token. The store always
// ends in NUL sentinels, so neither search needs a bound.
inline char* yy_end_of_run(char* p) {
    for (;;) {
        p = strchrnul(p, kRunStop);
        if (*p != kRunStop || !kJamsAfterStop.contains[static_cast<unsigned char>(p[1])]) return p;
        ++p;
    }
}

}  // namespace br2nl

#endif
