/*
 * scan_string: runs the scanner over a string held in memory.
 *
 *   $ scan_string 'one<br>two<BR>three'
 *   one
 *   two
 *   three
 *
 * The text is the first argument, or a sample when there is none; a
 * newline ends the output. yywrap() comes from the support library and
 * always returns 1: the string is the whole input.
 */
#include <stdio.h>

#include <br2nl.h>

int main(int argc, char **argv) {
    const char *text = argc > 1 ? argv[1] : "one<br>two<BR>three";

    /* The buffer holds a copy of the text and becomes the current one. */
    YY_BUFFER_STATE buffer = yy_scan_string(text);
    /* One call scans the whole input. */
    yylex();
    /* Frees the copy too; the scanner owns it, not the caller. */
    yy_delete_buffer(buffer);

    fputc('\n', yyout);
    return fflush(yyout) == 0 ? 0 : 1;
}
