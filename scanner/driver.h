// The driver's steps, which yylex() strings together: the block path over
// what it can decide, then one token matched by the automaton and its
// action. Tests string them together without the block path, to run code
// where a rule action runs.
#ifndef BR2NL_SCANNER_DRIVER_H
#define BR2NL_SCANNER_DRIVER_H

namespace br2nl {

// Makes a null yyout standard output. On the first call, and again after
// the host deleted the current buffer, also applies the other defaults a
// host has not set and loads the current buffer, creating one on yyin
// when none is current.
void yy_prepare_scan();

// Copies the text from the scan position on that the block path decides,
// and leaves the scan position where the automaton must take over.
void yy_copy_decided_text();

// What yy_next_action() returns when a refill brought new text and no
// token was in progress: there is no token, and the scan goes on over the
// new text from its start, on the block path first.
inline constexpr int ACTION_NEW_TEXT = 0;

// Matches the next token with the automaton and sets it up (the token
// protocol, lexer.cpp), handling the ends of buffers on the way: refills,
// NULs of the data and yywrap(). Returns the token's action,
// ACTION_NEW_TEXT, or ACTION_END_OF_FILE when the input has ended.
int yy_next_action();

// Runs the rule action `act` on the token set up by yy_next_action();
// nothing for ACTION_NEW_TEXT.
void yy_run_action(int act);

}  // namespace br2nl

#endif
