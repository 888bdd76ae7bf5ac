// -i: converting files in place, as `sed -i` edits them.
#ifndef BR2NL_FILTER_IN_PLACE_H
#define BR2NL_FILTER_IN_PLACE_H

#include "filter/conversion_mode.h"

namespace br2nl {

// Converts the file `name` on its own, in `mode`, into a new file in the same
// directory, syncs that to disk, gives it the file's mode (and owner and
// group, where the process may), and renames it over the file, so that a
// reader, or the machine after a crash, finds the old or the new file
// whole. A symbolic link stays a link: the file it leads to is converted.
// With a `backup_suffix` (not null), the old file stays under its name
// plus the suffix. A file without a tag is left alone, time stamps
// included.
//
// Returns false, after a message in coreutils' form that names the file,
// when it could not be converted; the file is then as it was, and the new
// file is gone. The process must ignore SIGXFSZ, so that a write past the
// file size limit fails instead of ending it.
bool convert_in_place(const char* program, const char* name, const char* backup_suffix, ConversionMode mode);

}  // namespace br2nl

#endif
