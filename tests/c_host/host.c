/*
 * A C host of the scanner: it includes the public header as C99, links
 * libbr2nl with the C compiler alone, supplies its own yywrap(), and checks
 * what the scanner wrote to a yyout of its choosing.
 */
#include <stdio.h>
#include <string.h>

#include "br2nl.h"

static int wraps;

int yywrap(void) {
    ++wraps;
    return 1;
}

int main(void) {
    static const char input[] = "a<br>b<BR>c<Br>";
    static const char expected[] = "a\nb\nc<Br>";
    char output[64] = {0};
    size_t n;
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    if (!in || !out) return 1;

    fputs(input, in);
    rewind(in);
    yyin = in;
    yyout = out;
    while (yylex() != 0) {
    }

    rewind(out);
    n = fread(output, 1, sizeof output - 1, out);
    if (n != strlen(expected) || memcmp(output, expected, n) != 0) {
        fprintf(stderr, "unexpected output: \"%s\"\n", output);
        return 1;
    }
    if (wraps != 1) {
        fprintf(stderr, "yywrap called %d times\n", wraps);
        return 1;
    }
    return 0;
}
