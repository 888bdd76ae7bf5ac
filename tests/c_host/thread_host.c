/*
 * A host whose second thread writes log lines to standard output while the
 * scanner writes its output there too. Every line and every byte of the
 * scanner's output must arrive: the two interleave only between whole
 * writes. Exits 0 when all is there, 1 with a message otherwise.
 */
#define _XOPEN_SOURCE 700

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "br2nl.h"

#define LOG_LINES 200000
#define SCANNER_OUTPUT 12800000 /* bytes, at least */
#define ROUNDS 3

/* Log lines begin with '#', which the scanner's input never holds. */
static void *log_lines(void *unused) {
    int i;
    (void)unused;
    for (i = 0; i < LOG_LINES; ++i) fprintf(stdout, "#%06d\n", i);
    return NULL;
}

int yywrap(void) { return 1; }

/* Every "<br>" and "<BR>" of `in` replaced by a newline. */
static size_t reference(const char *in, size_t len, char *out) {
    size_t i = 0, n = 0;
    while (i < len) {
        if (i + 4 <= len && (memcmp(in + i, "<br>", 4) == 0 || memcmp(in + i, "<BR>", 4) == 0)) {
            out[n++] = '\n';
            i += 4;
        } else {
            out[n++] = in[i++];
        }
    }
    return n;
}

/* Text dense with tags, near misses and plain runs, `*len` bytes. */
static char *make_input(size_t *len) {
    static const char *const rows[] = {"cell <br>", "<BR><br>", "<Br> <b", "r>plain text, nothing to replace\n",
                                       "<<br>x",    "tail<BR"};
    size_t cap = SCANNER_OUTPUT + SCANNER_OUTPUT / 2, n = 0, i = 0;
    char *s = malloc(cap);
    if (!s) return NULL;
    while (n < cap - 64) {
        const char *row = rows[i++ % (sizeof rows / sizeof rows[0])];
        memcpy(s + n, row, strlen(row));
        n += strlen(row);
    }
    *len = n;
    return s;
}

/* Checks what one round left in `got`: the log lines in order, and around
 * them exactly the expected scanner output. */
static int check(const char *got, size_t got_len, const char *expected, size_t expected_len) {
    size_t i = 0, scanned = 0;
    int next_line = 0;
    char line[16];
    while (i < got_len) {
        if (got[i] == '#') {
            sprintf(line, "#%06d\n", next_line);
            if (got_len - i < 8 || memcmp(got + i, line, 8) != 0) {
                fprintf(stderr, "log line %d broken at byte %lu\n", next_line, (unsigned long)i);
                return 0;
            }
            ++next_line;
            i += 8;
        } else {
            if (scanned == expected_len || got[i] != expected[scanned]) {
                fprintf(stderr, "scanner output differs at its byte %lu\n", (unsigned long)scanned);
                return 0;
            }
            ++scanned;
            ++i;
        }
    }
    if (next_line != LOG_LINES || scanned != expected_len) {
        fprintf(stderr, "%d log lines, %lu bytes of scanner output\n", next_line, (unsigned long)scanned);
        return 0;
    }
    return 1;
}

static int fail(const char *what) {
    perror(what);
    return 1;
}

int main(void) {
    size_t input_len, expected_len, got_len;
    char *input = make_input(&input_len);
    char *expected = malloc(input_len);
    char *got = malloc(2 * input_len + 8 * LOG_LINES);
    FILE *file = tmpfile();
    int round;
    if (!input || !expected || !got || !file) return fail("setting up");
    expected_len = reference(input, input_len, expected);
    if (expected_len < SCANNER_OUTPUT) return fail("too little input");

    /* Standard output is a file, so that it can be read back. */
    if (dup2(fileno(file), STDOUT_FILENO) < 0) return fail("dup2");
    yyout = stdout;
    for (round = 0; round < ROUNDS; ++round) {
        pthread_t logger;
        YY_BUFFER_STATE b;
        if (ftruncate(STDOUT_FILENO, 0) != 0 || fseek(stdout, 0, SEEK_SET) != 0) return fail("emptying stdout");
        b = yy_scan_bytes(input, (int)input_len);
        if (pthread_create(&logger, NULL, log_lines, NULL) != 0) return fail("pthread_create");
        while (yylex() != 0) {
        }
        pthread_join(logger, NULL);
        yy_delete_buffer(b);
        if (fflush(stdout) != 0) return fail("fflush");

        got_len = (size_t)pread(STDOUT_FILENO, got, 2 * input_len + 8 * LOG_LINES, 0);
        if (!check(got, got_len, expected, expected_len)) {
            fprintf(stderr, "round %d\n", round);
            return 1;
        }
    }
    free(input);
    free(expected);
    free(got);
    return 0;
}
