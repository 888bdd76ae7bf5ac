// The system calls that -i makes to create, fill, sync and install the new
// copy of a file, through a table. The filter fills it with the system's
// own calls; a test replaces entries to make the n-th call fail and checks
// that every failure leaves the original file whole and nothing behind.
#ifndef BR2NL_FILTER_FILE_CALLS_H
#define BR2NL_FILTER_FILE_CALLS_H

#include <sys/types.h>

#include <cstddef>

namespace br2nl {

struct FileCalls {
    int (*create_unique)(char* name_template);  // mkostemp(3) with O_CLOEXEC
    ssize_t (*write)(int fd, const void* bytes, std::size_t count);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
};

extern FileCalls file_calls;

}  // namespace br2nl

#endif
