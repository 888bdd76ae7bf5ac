/*
 * A C host of the conversion calls alone: it includes the public header as
 * C99, links libbr2nl with the C compiler alone, defines no yywrap(), and
 * checks what br2nl_convert() and a br2nl_stream on its stack write, in
 * place and in pieces cut inside tags, and that misuse is reported.
 */
#include <stdio.h>
#include <string.h>

#include "br2nl.h"

static const char input[] = "a<br>b<BR>c<Br>d<b";
static const char expected[] = "a\nb\nc<Br>d<b";

static int check(const char *what, const char *got, size_t n) {
    if (n == strlen(expected) && memcmp(got, expected, n) == 0) return 0;
    fprintf(stderr, "%s wrote \"%.*s\"\n", what, (int)n, got);
    return 1;
}

int main(void) {
    char out[sizeof input + BR2NL_HELD_MAX];
    char block[sizeof input];
    /* Cuts inside "<br>" and "<BR>", and one that ends the input in "<b". */
    static const size_t cuts[] = {2, 5, 8, 15, sizeof input - 1};
    br2nl_stream stream;
    size_t at = 0, n = 0, i;
    int failures = 0;

    failures += check("br2nl_convert()", out, br2nl_convert(out, input, sizeof input - 1));

    memcpy(block, input, sizeof input);
    failures += check("br2nl_convert() in place", block, br2nl_convert(block, block, sizeof input - 1));

    br2nl_stream_init(&stream);
    for (i = 0; i < sizeof cuts / sizeof cuts[0]; ++i) {
        n += br2nl_stream_convert(&stream, out + n, input + at, cuts[i] - at);
        at = cuts[i];
    }
    n += br2nl_stream_finish(&stream, out + n);
    failures += check("br2nl_stream_convert()", out, n);

    if (br2nl_convert(NULL, input, 1) != BR2NL_MISUSE || br2nl_stream_convert(NULL, out, input, 1) != BR2NL_MISUSE) {
        fprintf(stderr, "a null pointer was not reported\n");
        ++failures;
    }
    return failures != 0;
}
