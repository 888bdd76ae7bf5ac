// The fuzzers' own yy_fatal_error(). The library's ends the process, which
// libFuzzer would report as a crash; the fuzzers provoke the read and write
// failures that end a scan on purpose, and check how it ended. This one
// returns to the fuzzer instead, through longjmp(), with the message.
//
// The fuzzers define the function, so the linker never takes the library's
// fatal.o, which holds nothing else (as with the memory wrappers, memory.h).
//
// After a fatal error the scanner's state is that of a process about to
// end. Deleting every buffer, the current one included, makes the next
// yylex() start afresh, as it does after a host deletes the current buffer;
// the scanner has written out everything it scanned before the error.
#ifndef BR2NL_FUZZ_FATAL_RECOVERY_H
#define BR2NL_FUZZ_FATAL_RECOVERY_H

namespace br2nl::fuzzing {

// Runs `scan` and returns the message of the fatal error that ended it, or
// null when it returned. longjmp() skips the frames between, so nothing in
// them may need a destructor: `scan` is a plain function, and the fuzzers'
// yywrap() and stream callbacks create no such objects.
const char* run_catching_fatal(void (*scan)());

}  // namespace br2nl::fuzzing

#endif
