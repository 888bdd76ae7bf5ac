/*
 * A host that takes signals while the scanner waits for input: a timer
 * fires every 20 ms, with a handler installed without SA_RESTART, so a read
 * in progress fails with EINTR. The host scans standard input to standard
 * output and then writes how many signals it took to the file named by its
 * first argument, so that a test can tell that the reads were interrupted.
 *
 * Its second argument chooses how standard input is read: "default", by the
 * buffer that yylex() creates, in blocks from a pipe and by lines from a
 * terminal; "partial", with partial reads through stdio's buffer;
 * "unbuffered", with partial reads of an unbuffered stream, which read the
 * descriptor themselves.
 */
#define _XOPEN_SOURCE 700

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include "br2nl.h"

static volatile sig_atomic_t signals_taken;

static void on_timer(int signo) {
    (void)signo;
    ++signals_taken;
}

int yywrap(void) { return 1; }

int main(int argc, char **argv) {
    struct sigaction action;
    struct itimerval every_20ms;
    FILE *report;
    if (argc != 3) return 1;
    if (strcmp(argv[2], "unbuffered") == 0 && setvbuf(stdin, NULL, _IONBF, 0) != 0) return 1;
    if (strcmp(argv[2], "default") != 0) {
        YY_BUFFER_STATE input = yy_create_buffer(stdin, 16384);
        yy_set_partial_reads(input, 1);
        if (input->yy_is_interactive != 2) return 1;
        yy_switch_to_buffer(input);
    }

    memset(&action, 0, sizeof action);
    action.sa_handler = on_timer;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; /* no SA_RESTART: interrupted reads fail with EINTR */
    if (sigaction(SIGALRM, &action, NULL) != 0) return 1;
    every_20ms.it_interval.tv_sec = 0;
    every_20ms.it_interval.tv_usec = 20000;
    every_20ms.it_value = every_20ms.it_interval;
    if (setitimer(ITIMER_REAL, &every_20ms, NULL) != 0) return 1;

    while (yylex() != 0) {
    }
    if (fflush(stdout) != 0) return 1;

    report = fopen(argv[1], "w");
    if (!report) return 1;
    fprintf(report, "%d\n", (int)signals_taken);
    return fclose(report) == 0 ? 0 : 1;
}
