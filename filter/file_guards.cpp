#include "filter/file_guards.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filter/file_calls.h"

namespace br2nl {
namespace {

// Linux's largest list of attribute names, and largest value
// (XATTR_LIST_MAX and XATTR_SIZE_MAX in <linux/limits.h>).
constexpr std::size_t kMaxNames = 65536;
constexpr std::size_t kMaxValue = 65536;

constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kCapability = "security.capability";

// File systems without extended attributes say so with ENOTSUP: such a
// file has none.
bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Copies the attributes of `in` that `wanted` picks to `out`. Sets
// `*access_list` to whether `in` has an access control list. Returns 0 or
// an errno.
int copy_picked(int in, int out, bool (*wanted)(const char* name), bool* access_list) {
    *access_list = false;
    auto* const names = static_cast<char*>(std::malloc(kMaxNames + kMaxValue));
    if (!names) return errno;
    char* const value = names + kMaxNames;
    const ssize_t length = file_calls.flistxattr(in, names, kMaxNames);
    int error = length < 0 && !unsupported(errno) ? errno : 0;
    for (ssize_t at = 0; !error && at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char* const name = names + at;
        if (std::strcmp(name, kAccessList) == 0) *access_list = true;
        if (!wanted(name)) continue;
        const ssize_t size = file_calls.fgetxattr(in, name, value, kMaxValue);
        if (size < 0 || file_calls.fsetxattr(out, name, value, static_cast<std::size_t>(size), 0) != 0) error = errno;
    }
    std::free(names);
    return error;
}

bool is_capability(const char* name) { return std::strcmp(name, kCapability) == 0; }
bool is_not_capability(const char* name) { return !is_capability(name); }

}  // namespace

int copy_owner_and_group(int out, const struct stat& old, mode_t* mode) {
    *mode = old.st_mode & 07777;
    if (file_calls.fchown(out, old.st_uid, old.st_gid) == 0) return 0;
    if (errno != EPERM) return errno;
    // Not root: the group alone, which its members may give.
    if (file_calls.fchown(out, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
    struct stat now {};
    if (file_calls.fstat(out, &now) != 0) return errno;
    if (now.st_uid != old.st_uid) *mode &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != old.st_gid) *mode &= ~static_cast<mode_t>(S_ISGID);
    return 0;
}

int copy_attributes(int in, int out) {
    bool access_list = false;
    if (const int error = copy_picked(in, out, is_not_capability, &access_list)) return error;
    if (access_list || file_calls.fremovexattr(out, kAccessList) == 0) return 0;
    return errno == ENODATA || unsupported(errno) ? 0 : errno;
}

int copy_capability(int in, int out) {
    bool access_list = false;
    return copy_picked(in, out, is_capability, &access_list);
}

}  // namespace br2nl
