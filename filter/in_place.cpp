#include "filter/in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "br2nl.h"
#include "filter/descriptor_conversion.h"
#include "filter/file_calls.h"
#include "filter/messages.h"

// Paths are C strings from malloc(): the support library needs no C++
// runtime, so that the filter links against any C library (the musl build).
namespace br2nl {
namespace {

// The first `head_length` bytes of `head` followed by `tail`, from
// malloc(); null, with errno set, when memory is short.
char* joined(const char* head, std::size_t head_length, const char* tail) {
    const std::size_t tail_length = std::strlen(tail);
    auto* path = static_cast<char*>(std::malloc(head_length + tail_length + 1));
    if (!path) return nullptr;
    std::memcpy(path, head, head_length);
    std::memcpy(path + head_length, tail, tail_length + 1);
    return path;
}

ssize_t discard(int, const void*, std::size_t count) { return static_cast<ssize_t>(count); }

// Whether converting the open file `in` changes it. Reads it to its end;
// returns the errno of a failed read in `error`.
bool needs_conversion(int in, int* error, ConversionMode mode) {
    ModeStream stream(mode);
    const Transfer t = convert_descriptor(in, -1, stream.conversion(), discard);
    char held[PieceConversion::HELD_MAX];
    const std::size_t held_count = stream.conversion().finish(held);
    *error = t.error;
    // Each tag turns four bytes or more into one: only a conversion that
    // finds none gives all the bytes back.
    return t.failed == Transfer::Failed::NOTHING && t.bytes_out + held_count != t.bytes_in;
}

// Gives the new file `out` the owner, group and mode of the old one.
// Changing the owner is allowed to root alone and the group to its
// members: as sed does, the new file then keeps what it may. The mode
// comes last, since a change of owner clears the set-user-ID bit.
int copy_ownership_and_mode(int out, const struct stat& old) {
    if (fchown(out, old.st_uid, old.st_gid) != 0 && fchown(out, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither: the new file keeps the process's owner and group.
    }
    return file_calls.fchmod(out, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Fills the new file `out` with the conversion of `in`, read from its
// start, and syncs it. Returns 0 or an errno.
int fill_new_file(int in, int out, const struct stat& old, ConversionMode mode) {
    if (const int error = copy_ownership_and_mode(out, old)) return error;
    if (lseek(in, 0, SEEK_SET) != 0) return errno;
    ModeStream stream(mode);
    const Transfer t = convert_descriptor(in, out, stream.conversion(), file_calls.write);
    if (t.failed != Transfer::Failed::NOTHING) return t.error;
    if (const int error = write_held_bytes(stream.conversion(), out, file_calls.write)) return error;
    return file_calls.fsync(out) == 0 ? 0 : errno;
}

// Puts the new file `fresh` in the place of `path`, keeping the old one as
// `path` + `backup_suffix` when there is a suffix. The backup is a second
// name of the old file, made before the rename: at every moment `path`
// names a whole file. Returns 0 or an errno.
int install(const char* fresh, const char* path, const char* backup_suffix) {
    if (!backup_suffix) return file_calls.rename(fresh, path) == 0 ? 0 : errno;
    char* const backup = joined(path, std::strlen(path), backup_suffix);
    if (!backup) return errno;
    int error = 0;
    // An older backup makes way, as with sed; link() does not replace.
    if (unlink(backup) != 0 && errno != ENOENT) {
        error = errno;
    } else if (file_calls.link(path, backup) != 0) {
        error = errno;
    } else if (file_calls.rename(fresh, path) != 0) {
        error = errno;
        unlink(backup);
    }
    std::free(backup);
    return error;
}

// Converts the regular file at `path`, open as `in`, through a new file
// in its directory. Returns 0 or an errno.
int convert_through_new_file(const char* path, int in, const struct stat& old, const char* backup_suffix,
                             ConversionMode mode) {
    // mkostemp() makes a name nobody else has and creates the file, only
    // for this process (O_EXCL, mode 0600), in one step. `path` is
    // absolute: it has a slash.
    char* const fresh = joined(path, static_cast<std::size_t>(std::strrchr(path, '/') - path) + 1, "br2nlXXXXXX");
    if (!fresh) return errno;
    const int out = file_calls.create_unique(fresh);
    int error = out < 0 ? errno : fill_new_file(in, out, old, mode);
    // Some file systems report a failed write only when the file is closed.
    if (out >= 0 && close(out) != 0 && !error) error = errno;
    if (!error) error = install(fresh, path, backup_suffix);
    if (error && out >= 0) unlink(fresh);
    std::free(fresh);
    return error;
}

// Why the file at `path`, no link, could not be converted; null when it was
// converted, or needed no change.
const char* convert_file_at(const char* path, const char* backup_suffix, ConversionMode mode) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::strerror(errno);
    struct stat old {};
    int error = fstat(in, &old) == 0 ? 0 : errno;
    if (!error && !S_ISREG(old.st_mode)) {
        close(in);
        return "not a regular file";
    }
    if (!error && needs_conversion(in, &error, mode))
        error = convert_through_new_file(path, in, old, backup_suffix, mode);
    close(in);
    return error ? std::strerror(error) : nullptr;
}

}  // namespace

bool convert_in_place(const char* program, const char* name, const char* backup_suffix, ConversionMode mode) {
    // The new file goes where the file is, not where a link to it is.
    char* const resolved = realpath(name, nullptr);
    const char* reason = resolved ? nullptr : std::strerror(errno);
    if (resolved) {
        reason = convert_file_at(resolved, backup_suffix, mode);
        std::free(resolved);
    }
    if (reason) report_file(program, name, reason);
    return !reason;
}

}  // namespace br2nl
