// Several files read as one stream, the way cat(1) joins them.
#ifndef BR2NL_SUPPORT_JOINED_FILES_H
#define BR2NL_SUPPORT_JOINED_FILES_H

#include <cstdio>

namespace br2nl {

// Returns a stream that reads the `count` files named in `names`, in
// order, "-" being standard input, as if they were one file: the scanner
// sees no end of input between them, so a tag cut across two files is
// still a tag. A file is opened only when the one before it has ended. A
// file that cannot be opened or read is reported on standard error in
// coreutils' form, "PROGRAM: NAME: REASON", and the stream goes on with
// the next one. Returns NULL, after saying why, when the stream itself
// cannot be made.
//
// There is one such stream per process; `names` must stay valid while it
// is read. The stream has no descriptor of its own.
std::FILE* open_joined_files(const char* program, char* const* names, int count);

// Whether a file of the joined stream could not be opened or read.
bool a_joined_file_failed();

}  // namespace br2nl

#endif
