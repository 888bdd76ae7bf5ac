#include "filter/file_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filter/file_calls.h"

namespace br2nl {
namespace {

// Linux's limit on symbolic links followed in one lookup, as realpath(3)
// applies it.
constexpr int kMaxLinks = 40;

// A directory opened only to name things relative to it: O_PATH needs no
// read permission, as a lookup through the directory needs none.
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Copies the `length` bytes at `start` into `name` (of `size` bytes) as a
// C string.
int copy_name(const char* start, std::size_t length, char* name, std::size_t size) {
    if (length >= size) return ENAMETOOLONG;
    std::memcpy(name, start, length);
    name[length] = '\0';
    return 0;
}

// Opens the directory `path`, of `length` bytes, relative to `start` when
// it is relative, in as few pieces as the system takes: pieces shorter
// than PATH_MAX, each cut after a slash. Returns the descriptor, or -1 with
// errno set.
int open_directory(int start, const char* path, std::size_t length) {
    char piece[PATH_MAX];
    int dir = start;
    for (std::size_t at = 0; at < length;) {
        std::size_t size = length - at;
        if (size >= sizeof piece) {
            size = sizeof piece - 1;
            while (size > 0 && path[at + size - 1] != '/') --size;
        }
        // Without a slash to cut after, one name is longer than PATH_MAX.
        std::memcpy(piece, path + at, size);
        piece[size] = '\0';
        const int inner = size == 0 ? -1 : file_calls.openat(dir, piece, kDirectoryFlags, 0);
        const int error = size == 0 ? ENAMETOOLONG : errno;
        if (dir != start) close(dir);
        if (inner < 0) {
            errno = error;
            return -1;
        }
        dir = inner;
        at += size;
    }
    return dir;
}

// Opens the directory of `path`, relative to `start` when it is relative,
// and puts the name of its last component in `place`: "." when `path` ends
// in a slash and so names a directory.
int open_directory_of(int start, const char* path, FilePlace* place) {
    const char* const last_slash = std::strrchr(path, '/');
    const char* const name = last_slash ? last_slash + 1 : path;
    if (!last_slash) {
        place->dir = file_calls.openat(start, ".", kDirectoryFlags, 0);
    } else if (last_slash == path) {
        place->dir = file_calls.openat(AT_FDCWD, "/", kDirectoryFlags, 0);
    } else {
        place->dir = open_directory(start, path, static_cast<std::size_t>(last_slash - path));
    }
    if (place->dir < 0) return errno;
    return *name ? copy_name(name, std::strlen(name), place->name, sizeof place->name)
                 : copy_name(".", 1, place->name, sizeof place->name);
}

// The path that the link `target`, found at the path `at`, leads to: where
// messages say the file is. From malloc(); null when memory is short.
char* path_through_link(const char* at, const char* target) {
    const char* const slash = std::strrchr(at, '/');
    const std::size_t head = target[0] == '/' || !slash ? 0 : static_cast<std::size_t>(slash - at) + 1;
    const std::size_t tail = std::strlen(target) + 1;
    auto* path = static_cast<char*>(std::malloc(head + tail));
    if (!path) return nullptr;
    std::memcpy(path, at, head);
    std::memcpy(path + head, target, tail);
    return path;
}

}  // namespace

int find_file(const char* path, FilePlace* place) {
    place->dir = -1;
    place->shown = nullptr;
    // The empty path names nothing, not the working directory.
    if (!*path) return ENOENT;
    // A link's target, read into here, is walked before the next is read.
    char target[PATH_MAX];
    int start = AT_FDCWD;
    for (int links = 0;; ++links) {
        int error = open_directory_of(start, path, place);
        if (start != AT_FDCWD) close(start);
        if (error) return error;
        if (file_calls.fstatat(place->dir, place->name, &place->status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (!S_ISLNK(place->status.st_mode)) return 0;
        if (links == kMaxLinks) return ELOOP;
        const ssize_t length = file_calls.readlinkat(place->dir, place->name, target, sizeof target);
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == sizeof target) return ENAMETOOLONG;
        target[length] = '\0';
        char* const shown = path_through_link(place->shown ? place->shown : path, target);
        if (!shown) return errno;
        std::free(place->shown);
        place->shown = shown;
        path = target;
        start = place->dir;
        place->dir = -1;
    }
}

void release(FilePlace* place) {
    if (place->dir >= 0) close(place->dir);
    std::free(place->shown);
    place->dir = -1;
    place->shown = nullptr;
}

}  // namespace br2nl
