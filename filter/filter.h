// The filter, as a function: what `main` does, for programs that set
// something up first (the benchmark's copy of the filter chooses its block
// path).
#ifndef BR2NL_FILTER_FILTER_H
#define BR2NL_FILTER_FILTER_H

namespace br2nl {

// Runs the command line `argc`, `argv` of br2nl(1): converts the FILE
// operands, or standard input, to standard output, or each FILE in place
// (-i), or answers --help or --version. Returns the exit status: 0 when
// the whole input was copied, 1 when a FILE could not be opened, read or
// converted in place, or was the output itself, 2 on a usage error or when
// the output could not be written. Fatal conditions end the process
// with status 2 before that.
int run_filter(int argc, char** argv);

}  // namespace br2nl

#endif
