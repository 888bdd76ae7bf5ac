/*
 * A yywrap() in a library of its own, static or shared, which the host
 * chained_host links after the scanner, as libraries are linked: at the
 * first end of input it makes a second string current, at the second it
 * ends the scan.
 */
#include "br2nl.h"

static YY_BUFFER_STATE second;

int yywrap(void) {
    if (second) return 1;
    second = yy_scan_string("two<BR>");
    return 0;
}
