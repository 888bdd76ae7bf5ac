/*
 * A C host of the scanner whose yywrap() is in a library linked after the
 * scanner's (chain_hook.c), and not in the program: the scan must reach
 * the second input that hook gives it, not end at the first, as a
 * default yywrap() would end it.
 */
#include <stdio.h>
#include <string.h>

#include "br2nl.h"

int main(void) {
    static const char expected[] = "one\ntwo\n";
    char output[32] = {0};
    size_t n;
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    if (!in || !out || fputs("one<br>", in) == EOF) return 1;
    rewind(in);
    yyin = in;
    yyout = out;
    while (yylex() != 0) {
    }
    fclose(in);
    rewind(out);
    n = fread(output, 1, sizeof output - 1, out);
    if (n != strlen(expected) || memcmp(output, expected, n) != 0) {
        fprintf(stderr, "the scanner wrote \"%s\", not the hook's second input too\n", output);
        return 1;
    }
    return 0;
}
