/*
 * A C host of the scanner: it includes the public header as C99, links
 * libbr2nl with the C compiler alone, supplies its own yywrap(), and checks
 * what the scanner wrote to a yyout of its choosing from a copy of a
 * string, from a block of its own scanned in place, and from a stream.
 */
#include <stdio.h>
#include <string.h>

#include "br2nl.h"

static int wraps;

int yywrap(void) {
    ++wraps;
    return 1;
}

static void scan_to_end(void) {
    while (yylex() != 0) {
    }
}

int main(void) {
    char block[] = "d<br>e\0"; /* the text, then the two NULs a block ends in */
    static const char input[] = "a<br>b<BR>c<Br>";
    static const char expected[] =
        "x\ny"
        "d\ne"
        "a\nb\nc<Br>";
    char output[64] = {0};
    size_t n;
    YY_BUFFER_STATE b;
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    if (!in || !out) return 1;
    yyout = out;

    b = yy_scan_string("x<BR>y");
    scan_to_end();
    yy_delete_buffer(b);

    b = yy_scan_buffer(block, sizeof block);
    if (!b) {
        fprintf(stderr, "yy_scan_buffer() refused the block\n");
        return 1;
    }
    scan_to_end();
    yy_delete_buffer(b);

    /* No buffer is current now: yylex() creates one for yyin. */
    fputs(input, in);
    rewind(in);
    yyin = in;
    scan_to_end();

    rewind(out);
    n = fread(output, 1, sizeof output - 1, out);
    if (n != strlen(expected) || memcmp(output, expected, n) != 0) {
        fprintf(stderr, "unexpected output: \"%s\"\n", output);
        return 1;
    }
    if (wraps != 3) {
        fprintf(stderr, "yywrap called %d times\n", wraps);
        return 1;
    }
    return 0;
}
