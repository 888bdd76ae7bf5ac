/*
 * chain_files: scans the files named on its command line one after
 * another, through a yywrap() of its own.
 *
 *   $ chain_files part1.html part2.html > joined.txt
 *
 * Each file is its own input: a tag that begins at the end of one file and
 * ends in the next one is not a tag (br2nl itself joins its files as cat(1)
 * does, and finds such a tag). A file that cannot be opened, or is a
 * directory, is reported and skipped, and the exit status is then 1. A read
 * that fails later, inside the scanner, ends the program with "input in
 * scanner failed" and status 2.
 */
#define _POSIX_C_SOURCE 200809L /* fileno() and fstat() */

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <br2nl.h>

static char **pending; /* the names not yet opened, NULL-terminated */
static int failed;     /* 1 once a file could not be opened */

/*
 * Opens `name` for the scanner, or returns NULL with errno set. fopen()
 * opens a directory too, and only its first read fails; the scanner would
 * take that for a fatal read error.
 */
static FILE *open_file(const char *name) {
    struct stat st;
    FILE *file = fopen(name, "rb");
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(file);
        errno = EISDIR;
        return NULL;
    }
    return file;
}

/* Makes yyin the next file that opens. Returns 0 when none is left. */
static int open_next(void) {
    while (*pending) {
        const char *name = *pending++;
        FILE *file = open_file(name);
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
