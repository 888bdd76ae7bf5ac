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
#include "filter/file_guards.h"
#include "filter/file_place.h"
#include "filter/messages.h"
#include "filter/temporary_file.h"

// Paths are C strings from malloc(): the support library needs no C++
// runtime, so that the filter links against any C library (the musl build).
namespace br2nl {
namespace {

// One file's conversion in place: where it is, and its backup.
struct Conversion {
    FilePlace place;
    char* backup;        // the backup's name in place.dir, from malloc(); null: none to
                         // make
    bool backup_failed;  // the error is the backup's, not the file's
    ConversionMode mode;
};

// `head` followed by `tail`, from malloc(); null, with errno set, when
// memory is short.
char* joined(const char* head, const char* tail) {
    const std::size_t head_length = std::strlen(head);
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

// Writes the conversion of `in`, read from its start, to `out`. Returns 0
// or an errno.
int write_conversion(int in, int out, ConversionMode mode) {
    if (lseek(in, 0, SEEK_SET) != 0) return errno;
    ModeStream stream(mode);
    const Transfer t = convert_descriptor(in, out, stream.conversion(), file_calls.write);
    if (t.failed != Transfer::Failed::NOTHING) return t.error;
    return write_held_bytes(stream.conversion(), out, file_calls.write);
}

// Fills the new file `out` from `in` and gives it what guards the old
// one, whose status is `old`, and syncs it. Owner, group and attributes
// come before the content, so that the content is never guarded less than
// it was, and the mode last: a write, and a change of owner, would clear
// the set-user-ID and set-group-ID bits. Returns 0 or an errno.
int fill_new_file(int in, int out, const struct stat& old, ConversionMode conversion_mode) {
    mode_t mode = 0;
    if (const int error = copy_owner_and_group(out, old, &mode)) return error;
    if (const int error = copy_attributes(in, out)) return error;
    if (const int error = write_conversion(in, out, conversion_mode)) return error;
    if (const int error = copy_capability(in, out)) return error;
    if (file_calls.fchmod(out, mode) != 0) return errno;
    return file_calls.fsync(out) == 0 ? 0 : errno;
}

struct LinkRequest {
    int dir;
    const char* name;
};

int link_named(const char* name, void* context) {
    const auto* request = static_cast<const LinkRequest*>(context);
    return file_calls.linkat(request->dir, request->name, request->dir, name, 0) == 0 ? 0 : errno;
}

// Gives the old file a second name, `kept`, to be renamed over the backup
// once everything else has succeeded: an older backup stays until then.
int link_old_file(Conversion* c, TemporaryName kept) {
    LinkRequest request{c->place.dir, c->place.name};
    const int error = with_unused_name(kept, link_named, &request);
    c->backup_failed = error != 0;
    return error;
}

// Renames `kept` over the backup; on failure, removes `kept`. Returns 0 or
// an errno.
int keep_as_backup(Conversion* c, const char* kept) {
    if (file_calls.renameat(c->place.dir, kept, c->place.dir, c->backup) == 0) return 0;
    const int error = errno;
    c->backup_failed = true;
    file_calls.unlinkat(c->place.dir, kept, 0);
    return error;
}

// The backup of a file that needs no change: the file itself is not
// touched.
int back_up_unchanged(Conversion* c) {
    TemporaryName kept;
    if (const int error = link_old_file(c, kept)) return error;
    return keep_as_backup(c, kept);
}

// Puts the filled new file `fresh` in the place of the old one, and the
// old one in the place of the backup, if there is one. At every moment the
// file's name names a whole file; a failure puts everything back as it
// was, the new file removed. Signals are held: nothing stops this halfway.
// Returns 0 or an errno.
int install(Conversion* c, const char* fresh) {
    const int dir = c->place.dir;
    TemporaryName kept;
    if (c->backup) {
        if (const int error = link_old_file(c, kept)) {
            file_calls.unlinkat(dir, fresh, 0);
            return error;
        }
    }
    if (file_calls.renameat(dir, fresh, dir, c->place.name) != 0) {
        const int error = errno;
        if (c->backup) file_calls.unlinkat(dir, kept, 0);
        file_calls.unlinkat(dir, fresh, 0);
        return error;
    }
    if (!c->backup || file_calls.renameat(dir, kept, dir, c->backup) == 0) return 0;
    const int error = errno;
    c->backup_failed = true;
    // The old file back under its name, which takes the new one away.
    file_calls.renameat(dir, kept, dir, c->place.name);
    return error;
}

// Converts the regular file open as `in`, whose status is `old`, through
// a new file in its directory. Returns 0 or an errno.
int convert_through_new_file(Conversion* c, int in, const struct stat& old) {
    TemporaryFile fresh;
    if (const int error = create_temporary_file(c->place.dir, &fresh)) return error;
    int error = fill_new_file(in, fresh.fd, old, c->mode);
    // Some file systems report a failed write only when the file is closed.
    if (file_calls.close(fresh.fd) != 0 && !error) error = errno;
    if (!error) error = hold_signals(&fresh);
    if (!error) {
        error = install(c, fresh.name);
    } else {
        file_calls.unlinkat(c->place.dir, fresh.name, 0);
    }
    release_signals(&fresh);
    return error;
}

// Where the backup goes: nowhere when the backup's name already names the
// old file (another link of it), which keeps the old content as it is;
// renaming a link over another link of the same file would do nothing.
// Returns 0 or an errno.
int check_backup(Conversion* c, const struct stat& old) {
    struct stat status {};
    if (file_calls.fstatat(c->place.dir, c->backup, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        c->backup_failed = errno != ENOENT;
        return c->backup_failed ? errno : 0;
    }
    if (status.st_dev == old.st_dev && status.st_ino == old.st_ino) {
        std::free(c->backup);
        c->backup = nullptr;
    }
    return 0;
}

// Converts the regular file that `c` found, open as `in`, whose status is
// `old`. Returns 0 or an errno.
int convert_open_file(Conversion* c, int in, const struct stat& old) {
    if (c->backup) {
        if (const int error = check_backup(c, old)) return error;
    }
    int error = 0;
    if (needs_conversion(in, &error, c->mode)) return convert_through_new_file(c, in, old);
    if (!error && c->backup) error = back_up_unchanged(c);
    return error;
}

// Why the file `c` found could not be converted; null when it was
// converted, or needed no change.
const char* convert_found_file(Conversion* c) {
    // What the name was when looked at decides; O_NOFOLLOW refuses a link
    // put there since, and O_NONBLOCK keeps the open from waiting for a
    // writer, were the file a FIFO by now.
    if (!S_ISREG(c->place.status.st_mode)) return "not a regular file";
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int in = file_calls.openat(c->place.dir, c->place.name, flags, 0);
    if (in < 0) return std::strerror(errno);
    struct stat old {};
    const char* reason = nullptr;
    if (file_calls.fstat(in, &old) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(old.st_mode)) {
        reason = "not a regular file";
    } else if (const int error = convert_open_file(c, in, old)) {
        reason = std::strerror(error);
    }
    close(in);
    return reason;
}

}  // namespace

bool convert_in_place(const char* program, const char* name, const char* backup_suffix, ConversionMode mode) {
    Conversion c{};
    c.mode = mode;
    int error = find_file(name, &c.place);
    if (!error && backup_suffix && !(c.backup = joined(c.place.name, backup_suffix))) error = errno;
    const char* const reason = error ? std::strerror(error) : convert_found_file(&c);
    if (reason && c.backup_failed) {
        char* const backup = joined(c.place.shown ? c.place.shown : name, backup_suffix);
        report_file(program, backup ? backup : name, reason);
        std::free(backup);
    } else if (reason) {
        report_file(program, name, reason);
    }
    std::free(c.backup);
    release(&c.place);
    return !reason;
}

}  // namespace br2nl
