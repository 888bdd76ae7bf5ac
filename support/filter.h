// The filter, as a function: what `main` does, for programs that set
// something up first (the benchmark's copy of the filter chooses its block
// path).
#ifndef BR2NL_SUPPORT_FILTER_H
#define BR2NL_SUPPORT_FILTER_H

namespace br2nl {

// Scans standard input to standard output and returns the exit status:
// 0 when the whole input was copied, 2 when the last output could not be
// written. Fatal conditions end the process with status 2 before that.
int run_filter();

}  // namespace br2nl

#endif
