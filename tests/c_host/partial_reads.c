/*
 * A C host that scans a pipe while a writer is still sending: with partial
 * reads, the output of each chunk reaches the host's yyout, itself a pipe,
 * before the writer sends the next chunk; without them, the buffer waits
 * for a whole block as it always has. A child process writes the chunks,
 * reads the output and reports by its exit status.
 */
#define _POSIX_C_SOURCE 200809L

#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "br2nl.h"

/* Only for failures: output that never comes ends the wait after this. */
#define GIVE_UP_MS 10000

int yywrap(void) { return 1; }

/* Reads from `fd` until `want` bytes have arrived, end of file, or
 * `timeout_ms` without a byte; returns how many arrived. */
static size_t read_within(int fd, char *buf, size_t want, int timeout_ms) {
    size_t got = 0;
    while (got < want) {
        struct pollfd p;
        ssize_t n;
        p.fd = fd;
        p.events = POLLIN;
        if (poll(&p, 1, timeout_ms) != 1) break;
        n = read(fd, buf + got, want - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    return got;
}

static int arrives(int fd, const char *expected, int timeout_ms) {
    char buf[64];
    const size_t want = strlen(expected);
    return read_within(fd, buf, want, timeout_ms) == want && memcmp(buf, expected, want) == 0;
}

/* The writer with partial reads: each chunk's output must come out before
 * the next chunk is sent, while the pipe stays open. */
static int send_in_chunks(int input, int output) {
    static const char *const chunks[] = {"a<br>b", "c<B", "R>d"};
    static const char *const outputs[] = {"a\nb", "c", "\nd"};
    size_t i;
    char rest[8];
    for (i = 0; i < sizeof chunks / sizeof chunks[0]; ++i) {
        if (write(input, chunks[i], strlen(chunks[i])) < 0) return 1;
        if (!arrives(output, outputs[i], GIVE_UP_MS)) {
            fprintf(stderr, "partial reads: chunk %u's output did not arrive\n", (unsigned)i);
            return 1;
        }
    }
    close(input);
    return read_within(output, rest, sizeof rest, GIVE_UP_MS) == 0 ? 0 : 1;
}

/* The writer without them: nothing comes out while the pipe stays open
 * and holds less than a block; everything does once it is closed. */
static int send_and_close(int input, int output) {
    char early[8];
    if (write(input, "a<br>b", 6) < 0) return 1;
    if (read_within(output, early, sizeof early, 300) != 0) {
        fprintf(stderr, "block reads: output came before the end of input\n");
        return 1;
    }
    close(input);
    return arrives(output, "a\nb", GIVE_UP_MS) ? 0 : 1;
}

/* Scans a pipe that a child writes into, with or without partial reads,
 * and returns 0 when the child found everything as expected. */
static int scan_pipe(int partial) {
    int in[2], out[2], status = 0;
    pid_t writer;
    YY_BUFFER_STATE b;
    if (pipe(in) != 0 || pipe(out) != 0) return 1;
    writer = fork();
    if (writer < 0) return 1;
    if (writer == 0) {
        close(in[0]);
        close(out[1]);
        _exit(partial ? send_in_chunks(in[1], out[0]) : send_and_close(in[1], out[0]));
    }
    close(in[1]);
    close(out[0]);

    yyout = fdopen(out[1], "w");
    b = yy_create_buffer(fdopen(in[0], "r"), 16384);
    if (!yyout || !b->yy_input_file) return 1;
    yy_set_partial_reads(b, partial);
    if (b->yy_is_interactive != (partial ? 2 : 0)) {
        fprintf(stderr, "yy_is_interactive is %d\n", b->yy_is_interactive);
        return 1;
    }
    yy_switch_to_buffer(b);
    while (yylex() != 0) {
    }
    fclose(yyout);
    fclose(b->yy_input_file);
    yy_delete_buffer(b);
    return waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int main(void) { return scan_pipe(1) || scan_pipe(0); }
