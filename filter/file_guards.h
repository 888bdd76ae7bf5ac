// What guards a file, given from the old file of -i to its new copy: owner
// and group, extended attributes (an access control list is one), and the
// mode with its set-user-ID and set-group-ID bits.
#ifndef BR2NL_FILTER_FILE_GUARDS_H
#define BR2NL_FILTER_FILE_GUARDS_H

#include <sys/stat.h>

namespace br2nl {

// Gives `out` the owner and group of `old`, as far as the process may: the
// owner only root may give, the group only its members. Sets `*mode` to
// the mode the new file may have: `old`'s, less the set-user-ID bit when
// the owner could not be kept and the set-group-ID bit when the group
// could not, so that the new file runs as no one the old one did not.
// Returns 0, or the errno of a change that failed for a reason other than
// permission.
int copy_owner_and_group(int out, const struct stat& old, mode_t* mode);

// Copies the extended attributes of `in` to `out`, which must be new,
// before its content is written: all of them but the file capability
// (security.capability), which a write would remove, and which
// copy_capability() copies after the content. When `in` has no access
// control list, the one that `out` took from its directory's default is
// removed, so that `out` grants only what its mode grants. An attribute
// that cannot be copied fails the copy: the new file must not grant more,
// or hold less, than the old one. Returns 0 or an errno.
int copy_attributes(int in, int out);

// Copies the file capability of `in`, if it has one, to `out`, whose
// content is written. Returns 0 or an errno.
int copy_capability(int in, int out);

}  // namespace br2nl

#endif
