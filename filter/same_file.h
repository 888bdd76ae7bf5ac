// Inputs that are the output itself, which cat(1) refuses to copy.
#ifndef BR2NL_FILTER_SAME_FILE_H
#define BR2NL_FILTER_SAME_FILE_H

namespace br2nl {

// Why such an input is refused, in cat's words.
inline constexpr const char* INPUT_IS_OUTPUT = "input file is output file";

// Whether `in` is the regular file that standard output writes to, with
// bytes still to read. Converted, such an input would be read after its
// own output had overwritten it (`br2nl f 1<> f`, or `br2nl a f > f` once
// a's output is in f), or read again as it is appended (`br2nl f >> f`),
// which only grows it until the disk is full. Where the output writes
// does not matter, as for cat: the output may grow the file ahead of the
// read. `br2nl f > f` is no such case: the shell has emptied f, and there
// is nothing to read.
bool reads_its_own_output(int in);

}  // namespace br2nl

#endif
