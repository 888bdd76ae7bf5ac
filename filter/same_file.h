// Inputs that are the output itself, which cat(1) refuses to copy.
#ifndef BR2NL_FILTER_SAME_FILE_H
#define BR2NL_FILTER_SAME_FILE_H

namespace br2nl {

// Why such an input is refused, in cat's words.
inline constexpr const char* INPUT_IS_OUTPUT = "input file is output file";

// Whether reading `in` to its end would read again what the filter writes
// to standard output: both are the same regular file, and the output is
// appended to it while there is still input to read, or goes where the
// input has not been read yet. Such a copy would only grow the file until
// the disk is full. `br2nl f > f` is no such case: the shell has emptied
// f, and there is nothing to read; nor is `br2nl f 1<> f`, whose output,
// never longer than its input, stays behind what it has read.
bool reads_its_own_output(int in);

}  // namespace br2nl

#endif
