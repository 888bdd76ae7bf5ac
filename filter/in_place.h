// -i: converting files in place, as `sed -i` edits them.
#ifndef BR2NL_FILTER_IN_PLACE_H
#define BR2NL_FILTER_IN_PLACE_H

#include "filter/conversion_mode.h"

namespace br2nl {

// Converts the file `name` on its own, in `mode`, into a new file in the same
// directory, gives it what guards the file (owner and group where the
// process may, extended attributes and access control lists, the mode
// with its set-id bits), syncs it to disk and renames it over the file, so
// that a reader, or the machine after a crash, finds the old or the new
// file whole. The directory is opened once and every step is taken
// relative to it: no swap of a directory or a link on the path during the
// conversion can send the new file elsewhere. A symbolic link stays a
// link: the file it leads to is converted. Anything but a regular file is
// refused, without waiting for a FIFO's writer. With a `backup_suffix`
// (not null), the old file is kept under its name plus the suffix, also
// when it needs no change. A file without a tag is left alone, time stamps
// included. SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the new file before
// they end the process.
//
// Returns false, after a message in coreutils' form that names the file,
// or the backup when it could not be made, when it could not be
// converted; the file, its backup and its directory are then as they
// were. The process must ignore SIGXFSZ, so that a write past the file
// size limit fails instead of ending it.
bool convert_in_place(const char* program, const char* name, const char* backup_suffix, ConversionMode mode);

}  // namespace br2nl

#endif
