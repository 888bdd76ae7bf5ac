#include "fatal_recovery.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "runtime/fatal.h"
#include "runtime/output.h"

namespace {

std::jmp_buf* recovery = nullptr;  // set while run_catching_fatal() runs
const char* fatal_message = nullptr;

}  // namespace

namespace br2nl {

void yy_fatal_error(const char* msg) {
    // As the library's own: what was scanned reaches yyout first.
    yy_output_hand_over_at_exit();
    // Outside a scan the fuzzers expect no failure: a finding.
    if (!recovery) {
        std::fprintf(stderr, "%s\n", msg);
        std::abort();
    }
    fatal_message = msg;
    std::longjmp(*recovery, 1);
}

}  // namespace br2nl

namespace br2nl::fuzzing {

const char* run_catching_fatal(void (*scan)()) {
    std::jmp_buf env;
    recovery = &env;
    if (setjmp(env) != 0) {
        recovery = nullptr;
        return fatal_message;
    }
    scan();
    recovery = nullptr;
    return nullptr;
}

}  // namespace br2nl::fuzzing
