// The stepping procedures that run off the match loop. The transition
// table itself is checked at compile time (scanner/tables.h).
#include <gtest/gtest.h>

#include "buffer/scan_state.h"
#include "scanner/automaton.h"

namespace br2nl {
namespace {

// Points the scanner at `text` in `store` as the driver would before a
// re-run: yytext at the token's start, yy_c_buf_p `length` bytes on.
void point_at(char* store, int length) {
    yy_start = 1;
    yytext = store;
    yy_c_buf_p = store + length;
}

constexpr yy_state_type kUntouched = -7;

void clear_backing_up_record() {
    yy_last_accepting_state = kUntouched;
    yy_last_accepting_cpos = nullptr;
}

TEST(Transition, WorkedLookups) {
    // The lookups that exercise each part of a default chain.
    EXPECT_EQ(yy_transition(1, yy_class_of('<')), 5);   // own slot
    EXPECT_EQ(yy_transition(1, yy_class_of('\n')), 4);  // via the template state
    EXPECT_EQ(yy_transition(1, 0), 3);                  // template, then jam
    EXPECT_EQ(yy_transition(7, yy_class_of('R')), 11);  // straight to jam
    EXPECT_EQ(yy_transition(3, 0), 11);
}

TEST(GetPreviousState, RebuildsTheStateOverTheToken) {
    char store[] = "<br";
    clear_backing_up_record();
    point_at(store, 3);
    EXPECT_EQ(yy_get_previous_state(), 9);
    // State 5 ("<") is the last accepting state on the way, recorded with
    // the position behind the text it accepts.
    EXPECT_EQ(yy_last_accepting_state, 5);
    EXPECT_EQ(yy_last_accepting_cpos, store + 1);
}

TEST(GetPreviousState, TakesANulOfTheDataAsAnOrdinaryByte) {
    char store[] = {'<', '\0', 'x', '\0', '\0'};
    point_at(store, 2);
    // Class 0 would lead into state 3; NUL_CLASS leads from 5 into the jam.
    EXPECT_EQ(yy_get_previous_state(), JAM_STATE);
}

TEST(GetPreviousState, EmptyTokenReturnsTheStartStateAndRecordsNothing) {
    char store[] = "x";
    clear_backing_up_record();
    point_at(store, 0);
    EXPECT_EQ(yy_get_previous_state(), 1);
    EXPECT_EQ(yy_last_accepting_state, kUntouched);
}

TEST(TryNulTrans, FromEachKindOfState) {
    char store[] = {'\0', '\0', '\0'};
    yy_c_buf_p = store;

    clear_backing_up_record();
    EXPECT_EQ(yy_try_NUL_trans(1), 4);  // a NUL is a token of its own
    EXPECT_EQ(yy_last_accepting_state, kUntouched);

    clear_backing_up_record();
    EXPECT_EQ(yy_try_NUL_trans(5), 0);  // "<" then NUL: jams, "<" accepted
    EXPECT_EQ(yy_last_accepting_state, 5);
    EXPECT_EQ(yy_last_accepting_cpos, store);

    clear_backing_up_record();
    EXPECT_EQ(yy_try_NUL_trans(7), 0);  // "<b" accepts nothing
    EXPECT_EQ(yy_last_accepting_state, kUntouched);
}

}  // namespace
}  // namespace br2nl
