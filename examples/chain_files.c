/*
 * chain_files: scans the files named on its command line one after
 * another, as cat(1) would join them, through a yywrap() of its own.
 *
 *   $ chain_files part1.html part2.html > joined.txt
 *
 * Each file is its own input: a tag that begins at the end of one file and
 * ends in the next one is not a tag. A file that cannot be opened is
 * reported and skipped, and the exit status is then 1.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <br2nl.h>

static char **pending; /* the names not yet opened, NULL-terminated */
static int failed;     /* 1 once a file could not be opened */

/* Makes yyin the next file that opens. Returns 0 when none is left. */
static int open_next(void) {
    while (*pending) {
        const char *name = *pending++;
        FILE *file = fopen(name, "rb");
        if (file) {
            yyin = file;
            return 1;
        }
        fprintf(stderr, "chain_files: %s: %s\n", name, strerror(errno));
        failed = 1;
    }
    return 0;
}

/*
 * The scanner calls this at the end of each input. The scanner never
 * closes a stream: the one it has finished is ours to close. Returning 0
 * after setting yyin makes the scan go on in the new file.
 */
int yywrap(void) {
    fclose(yyin);
    yyin = NULL;
    return open_next() ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fputs("usage: chain_files FILE...\n", stderr);
        return 2;
    }
    pending = argv + 1;
    /* One call scans every file: yywrap() moves it on to the next. */
    if (open_next()) yylex();
    if (fflush(yyout ? yyout : stdout) != 0) failed = 1;
    return failed;
}
