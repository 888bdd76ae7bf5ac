// Several files converted as one input, the way cat(1) joins them.
#ifndef BR2NL_FILTER_JOINED_FILES_H
#define BR2NL_FILTER_JOINED_FILES_H

#include "filter/conversion_mode.h"

namespace br2nl {

struct JoinedResult {
    bool a_file_failed;  // a file could not be opened or read, or was the output
    bool output_failed;  // a write to standard output failed; the rest was not read
};

// Converts the `count` files named in `names`, in order, "-" being
// standard input, to standard output as one input, in `mode`: a tag cut across two
// files is still a tag. Each file's output is written before the next file
// is opened, all but the first bytes of a tag it ends in, which wait for
// the next file; and each read is written before the next one, so that a
// pipe, a FIFO or a terminal is converted as its bytes arrive. A file that
// cannot be opened or read, or that is the output itself
// (same_file.h), is reported on standard error in coreutils' form,
// "PROGRAM: NAME: REASON", after the output of the files before it, and
// the conversion goes on with the next one. A failed write ends it.
JoinedResult convert_joined_files(const char* program, char* const* names, int count, ConversionMode mode);

}  // namespace br2nl

#endif
