// Runs of bytes that are whole tokens by themselves, skipped in one search.
//
// Most bytes cannot begin a tag: from the start state they lead straight
// into a state where the match loop stops and the any-byte rule accepts.
// Such a byte is a complete one-byte token whatever follows it, so a run of
// them is a run of tokens that the driver can hand to the output in one
// piece, without stepping the automaton over each byte.
//
// A kRunStop ('<') is often a one-byte token as well: when the byte behind
// it jams the automaton, the match backs up to the stop alone. So a run
// goes on across a stop unless the byte behind it is one of the three
// after which a longer token may follow ('b', 'B', or a NUL, which may be
// the sentinel with more input to come).
//
// Both sets are derived from the tables below, and static assertions tie
// them to the searches: strchrnul() stops exactly at the bytes that are not
// one-byte tokens alone, kRunStop and NUL. NUL never belongs to a run, so a
// run ends at the sentinel, which needs no bound, and at a NUL of the data,
// which the driver matches through its own NUL path. Reading the byte
// behind a stop is always safe: at worst it is the first sentinel.
#ifndef BR2NL_SCANNER_BYTE_RUNS_H
#define BR2NL_SCANNER_BYTE_RUNS_H

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const auto s = static_cast<std::size_t>(yy_transition(kMatchStartState, yy_class_of(kRunStop)));
    return yy_base[s] != JAM_BASE && yy_accept[s] == ACTION_ANY_BYTE &&
           yy_transition(static_cast<yy_state_type>(s), yy_class_of(next)) == JAM_STATE;
}

// The bytes behind a kRunStop after which it may begin a longer token.
struct GoOnBytes {
    unsigned char byte[256];
    int count;
};

constexpr GoOnBytes bytes_that_go_on_after_a_stop() {
    GoOnBytes go_on{};
    for (int byte = 0; byte < 256; ++byte)
        if (!stop_is_single_byte_token_before(static_cast<unsigned char>(byte)))
            go_on.byte[go_on.count++] = static_cast<unsigned char>(byte);
    return go_on;
}

inline constexpr GoOnBytes kGoOnAfterStop = bytes_that_go_on_after_a_stop();

static_assert(kGoOnAfterStop.count == 3, "the run searches compare with exactly three bytes behind a stop");
static_assert(kGoOnAfterStop.byte[0] == 0, "a NUL behind a stop must reach the driver");

inline bool goes_on_after_a_stop(char next) {
    const auto b = static_cast<unsigned char>(next);
    return b == kGoOnAfterStop.byte[0] || b == kGoOnAfterStop.byte[1] || b == kGoOnAfterStop.byte[2];
}

#if defined(__SSE2__)
// The bytes among the 16 at `p` that end a run, one bit each: a NUL, or a
// kRunStop followed by a byte that goes on. Reads 17 bytes.
inline unsigned run_ends_in_16(const char* p) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    __m128i goes_on = _mm_setzero_si128();
    for (int i = 0; i < kGoOnAfterStop.count; ++i)
        goes_on = _mm_or_si128(goes_on, _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(kGoOnAfterStop.byte[i]))));
    const __m128i stop_ends = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(kRunStop)), goes_on);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(here, _mm_setzero_si128()), stop_ends);
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

// The end of the run of one-byte tokens that begins at `p`, in a store
// whose first sentinel is at `text_end`: the first NUL, or the first
// kRunStop that may begin a longer token.
//
// Where 17 bytes are left before the end of the second sentinel, 16 bytes
// are tested at a time; the rest is found with strchrnul(), which needs no
// bound because the store ends in NULs, and which on text dense with
// kRunStop costs a call per stop.
inline char* yy_end_of_run(char* p, const char* text_end) {
#if defined(__SSE2__)
    while (text_end + 2 - p >= 17) {
        if (const unsigned ends = run_ends_in_16(p)) return p + __builtin_ctz(ends);
        p += 16;
    }
#endif
    for (;;) {
        p = strchrnul(p, kRunStop);
        if (*p != kRunStop || goes_on_after_a_stop(p[1])) return p;
        ++p;
    }
}

}  // namespace br2nl

#endif
