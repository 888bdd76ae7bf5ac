// The system calls that -i makes to find a file, create, fill, guard, sync
// and install its new copy, back it up and clean up after a signal, through
// a table. The filter fills it with the system's own calls; a test replaces
// entries to make the n-th call fail, or to change the directory between
// two calls, and checks that the file is left whole and the directory as
// it was.
//
// Every call whose failure the conversion must notice is here. Calls whose
// result cannot change what happens are not: reads of the old file, which
// the conversion reports anyway, and the closing of descriptors that were
// only read.
#ifndef BR2NL_FILTER_FILE_CALLS_H
#define BR2NL_FILTER_FILE_CALLS_H

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace br2nl {

struct FileCalls {
    int (*openat)(int dir, const char* name, int flags, mode_t mode);
    int (*fstatat)(int dir, const char* name, struct stat* status, int flags);
    int (*fstat)(int fd, struct stat* status);
    ssize_t (*readlinkat)(int dir, const char* name, char* target, std::size_t size);
    ssize_t (*write)(int fd, const void* bytes, std::size_t count);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    ssize_t (*flistxattr)(int fd, char* names, std::size_t size);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
    int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
    int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
    int (*unlinkat)(int dir, const char* name, int flags);
    int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
    int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
};

extern FileCalls file_calls;

}  // namespace br2nl

#endif
