// Character input and push-back for rule actions. Hosts do not call these:
// they rest on the state the driver leaves while an action runs (yytext
// terminated in place, the displaced byte in yy_hold_char).
#ifndef BR2NL_BUFFER_CHAR_INPUT_H
#define BR2NL_BUFFER_CHAR_INPUT_H

namespace br2nl {

// Takes the next byte behind the scan position from the current buffer,
// refilling it and consulting yywrap() as the driver would. Returns the
// byte as 0..255, or -1 at end of input. The next match starts behind the
// last byte taken. With no current buffer: a fatal error.
int input();

// Puts byte `c` (its low 8 bits) back in front of the scan position, so
// that the next match sees it first, and points yytext at `yy_bp`, moved
// along if the text had to shift to the top of the store to make room.
// Without room: fatal "scanner push-back overflow". With no current buffer:
// a fatal error.
void yyunput(int c, char* yy_bp);

}  // namespace br2nl

#endif
