// The match at a '<', decided from the three bytes behind it.
//
// A match that begins at a kRunStop ('<') reads at most the three bytes
// behind it before the loop stops: a whole tag is four bytes, and anything
// else jams by then. So when none of those bytes is a NUL, their classes
// decide the match, and this table, made at compile time by running the
// match loop and the choice of the match over every combination of
// classes, gives its result without stepping: the state the loop would end
// in after backing up, and the token's length.
//
// A NUL among the three bytes may be the sentinel, with more input to come
// that could still complete a tag, and only the end-of-buffer action can
// tell; the automaton steps over those matches as over any other.
#ifndef BR2NL_SCANNER_LOOKAHEAD_H
#define BR2NL_SCANNER_LOOKAHEAD_H

#include <cstdint>

#include "byte_runs.h"
#include "tables.h"

namespace br2nl {

struct MatchOutcome {
    std::int8_t state;   // accepting; 0 when the three bytes do not decide
    std::int8_t length;  // of the token, in bytes
};

// The match loop (stepping, then backing up to the last accepting state)
// over a kRunStop and bytes of the classes c1, c2 and c3; undecided when
// one of them is a NUL.
constexpr MatchOutcome match_at_stop(YY_CHAR c1, YY_CHAR c2, YY_CHAR c3) {
    if (c1 == 0 || c2 == 0 || c3 == 0) return {};
    const YY_CHAR classes[4] = {yy_class_of(kRunStop), c1, c2, c3};
    yy_state_type s = kMatchStartState;
    MatchOutcome last_accepting{};
    for (int i = 0; i < 4; ++i) {
        if (yy_accept[static_cast<std::size_t>(s)] != 0)
            last_accepting = {static_cast<std::int8_t>(s), static_cast<std::int8_t>(i)};
        s = yy_transition(s, classes[i]);
        if (yy_base[static_cast<std::size_t>(s)] == JAM_BASE) {
            if (yy_accept[static_cast<std::size_t>(s)] != 0)
                return {static_cast<std::int8_t>(s), static_cast<std::int8_t>(i + 1)};
            return last_accepting;
        }
    }
    return {};
}

inline constexpr std::size_t kClasses = yy_meta.size();

struct MatchesAtStop {
    MatchOutcome after[kClasses][kClasses][kClasses];
};

constexpr MatchesAtStop all_matches_at_stop() {
    MatchesAtStop t{};
    for (std::size_t c1 = 0; c1 < kClasses; ++c1)
        for (std::size_t c2 = 0; c2 < kClasses; ++c2)
            for (std::size_t c3 = 0; c3 < kClasses; ++c3)
                t.after[c1][c2][c3] =
                    match_at_stop(static_cast<YY_CHAR>(c1), static_cast<YY_CHAR>(c2), static_cast<YY_CHAR>(c3));
    return t;
}

inline constexpr MatchesAtStop kMatchesAtStop = all_matches_at_stop();

// Every entry without a NUL is decided, and by an accepting state, so the
// driver never needs to back up from one.
constexpr bool three_bytes_decide_every_match() {
    for (std::size_t c1 = 1; c1 < kClasses; ++c1)
        for (std::size_t c2 = 1; c2 < kClasses; ++c2)
            for (std::size_t c3 = 1; c3 < kClasses; ++c3) {
                const MatchOutcome m = kMatchesAtStop.after[c1][c2][c3];
                if (m.length < 1 || yy_accept[static_cast<std::size_t>(m.state)] == 0) return false;
            }
    return true;
}

static_assert(three_bytes_decide_every_match(), "a match at a stop may read more than three bytes behind it");

// The match at `p` when p holds a kRunStop with three bytes other than NUL
// behind it; otherwise {0, 0}, and the automaton has to step. With a byte
// other than NUL directly behind the stop, the third byte lies at most on
// the second sentinel.
inline MatchOutcome yy_match_at_stop(const char* p) {
    if (*p != kRunStop || !p[1]) return {};
    return kMatchesAtStop.after[yy_class_of(static_cast<unsigned char>(p[1]))]
                               [yy_class_of(static_cast<unsigned char>(p[2]))]
                               [yy_class_of(static_cast<unsigned char>(p[3]))];
}

}  // namespace br2nl

#endif
