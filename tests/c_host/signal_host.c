/*
 * A host that takes signals while the scanner waits for input: a timer
 * fires every 20 ms, with a handler installed without SA_RESTART, so a read
 * in progress fails with EINTR. The host scans standard input to standard
 * output and then writes how many signals it took to the file named by its
 * argument, so that a test can tell that the reads were interrupted.
 */
#define _XOPEN_SOURCE 700

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>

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
    if (argc != 2) return 1;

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
