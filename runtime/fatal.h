// The exit for conditions the scanner cannot recover from.
#ifndef BR2NL_RUNTIME_FATAL_H
#define BR2NL_RUNTIME_FATAL_H

namespace br2nl {

// Writes `msg` and a newline to standard error and ends the process with
// exit status 2. Never returns.
[[noreturn]] void yy_fatal_error(const char* msg);

}  // namespace br2nl

#endif
