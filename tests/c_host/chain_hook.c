/*
 * A yywrap() in a library of its own, static or shared, which the host
 * chained_host links after the scanner, as libraries are linked: at the
 * first end of input it makes a stream of "two<BR>" the input, at the
 * second it closes that stream and ends the scan.
 */
#include <stdio.h>

#include "br2nl.h"

static FILE *second;

int yywrap(void) {
    if (second) {
        fclose(second);
        return 1;
    }
    second = tmpfile();
    if (!second || fputs("two<BR>", second) == EOF) return 1;
    rewind(second);
    yyin = second;
    return 0;
}
