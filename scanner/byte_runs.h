// Runs of bytes that are whole tokens by themselves, skipped in one search.
//
// Most bytes cannot begin a tag: from the start state they lead straight
// into a state where the match loop stops and the any-byte rule accepts.
// Such a byte is a complete one-byte token whatever follows it, so a run of
// them is a run of tokens the driver can hand to the output in one piece,
// without stepping the automaton over each byte.
//
// The run ends at the first byte outside that set. The set is derived from
// the tables below, and the static assertion ties it to the search that
// finds the end of a run: strchrnul() stops at kRunStop or at a NUL, and
// those must be exactly the bytes outside the set. NUL is never in it, so a
// run also ends at the sentinel, which needs no bound, and at a NUL of the
// data, which the driver matches through its own NUL path.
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

// The end of the run of single-byte tokens that begins at `p`: the first
// kRunStop or NUL at or after it. The store always ends in NUL sentinels.
inline char* yy_end_of_run(char* p) { return strchrnul(p, kRunStop); }

}  // namespace br2nl

#endif
