#include "filter/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace br2nl {
namespace {

// openat() is variadic; the table's entry takes the mode always.
int open_at(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }

}  // namespace

FileCalls file_calls = {
    open_at,        ::fstatat, ::fstat,    ::readlinkat, ::write,     ::close,
    ::fsync,        ::fchown,  ::fchmod,   ::flistxattr, ::fgetxattr, ::fsetxattr,
    ::fremovexattr, ::linkat,  ::renameat, ::unlinkat,   ::sigaction, ::sigprocmask,
};

}  // namespace br2nl
