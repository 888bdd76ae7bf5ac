#include "filter/temporary_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "filter/file_calls.h"

namespace br2nl {
namespace {

constexpr int kCaughtSignals[kCaughtSignalCount] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Names are guessed, not secret: O_EXCL keeps another's file from being
// taken, and a name that exists is only passed over. This many names taken
// by others in a row means something is wrong.
constexpr int kNameTries = 100;

// What the handler removes. Written only while the caught signals are
// blocked, so that the handler never sees it half written.
struct PendingRemoval {
    int dir;
    TemporaryName name;
};
PendingRemoval pending = {-1, {}};

// The next pseudo-random number of a sequence that starts where the clock
// and the process ID say (splitmix64): different in each process, and at
// each call.
std::uint64_t next_random() {
    static std::uint64_t state = 0;
    if (state == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        state = (static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                 (static_cast<std::uint64_t>(getpid()) << 40)) |
                1;
    }
    std::uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

void make_name(TemporaryName name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::memcpy(name, "br2nl", 5);
    std::uint64_t bits = next_random();
    for (int i = 5; i < 11; ++i, bits /= sizeof kLetters - 1) name[i] = kLetters[bits % (sizeof kLetters - 1)];
    name[11] = '\0';
}

// Removes the new file and lets the signal end the process, as it would
// have without the handler: SA_RESETHAND has restored the default action,
// and the raised signal arrives once the handler returns. Only
// async-signal-safe calls, and the system's own, not the table's.
void remove_and_die(int signal) {
    if (pending.dir >= 0) unlinkat(pending.dir, pending.name, 0);
    raise(signal);
}

sigset_t caught_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCaughtSignals) sigaddset(&set, signal);
    return set;
}

// Gives back the old action of each signal caught so far. Returns 0, or
// the errno of the first that failed.
int restore_actions(TemporaryFile* file) {
    int error = 0;
    for (int i = 0; i < kCaughtSignalCount; ++i) {
        if (!file->caught[i]) continue;
        if (file_calls.sigaction(kCaughtSignals[i], &file->before[i], nullptr) != 0 && !error) error = errno;
        file->caught[i] = false;
    }
    return error;
}

// Catches each signal that is not ignored. Returns 0 or an errno.
int catch_signals(TemporaryFile* file) {
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    action.sa_mask = caught_set();  // one handler at a time
    action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < kCaughtSignalCount; ++i) {
        if (file_calls.sigaction(kCaughtSignals[i], &action, &file->before[i]) != 0) return errno;
        file->caught[i] = true;
        // The signals are held: catching one that was ignored, for this
        // moment, lets none through.
        if (file->before[i].sa_handler == SIG_IGN) {
            if (file_calls.sigaction(kCaughtSignals[i], &file->before[i], nullptr) != 0) return errno;
            file->caught[i] = false;
        }
    }
    return 0;
}

int create_named(const char* name, void* context) {
    auto* file = static_cast<TemporaryFile*>(context);
    file->fd = file_calls.openat(file->dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return file->fd < 0 ? errno : 0;
}

}  // namespace

int with_unused_name(TemporaryName name, int (*try_name)(const char* name, void* context), void* context) {
    int error = EEXIST;
    for (int i = 0; i < kNameTries && error == EEXIST; ++i) {
        make_name(name);
        error = try_name(name, context);
    }
    return error;
}

int create_temporary_file(int dir, TemporaryFile* file) {
    file->dir = dir;
    file->fd = -1;
    for (bool& caught : file->caught) caught = false;
    const sigset_t set = caught_set();
    if (file_calls.sigprocmask(SIG_BLOCK, &set, &file->mask) != 0) return errno;
    int error = catch_signals(file);
    if (!error) error = with_unused_name(file->name, create_named, file);
    if (error) {
        restore_actions(file);
    } else {
        pending.dir = dir;
        std::memcpy(pending.name, file->name, sizeof pending.name);
    }
    release_signals(file);
    return error;
}

int hold_signals(TemporaryFile* file) {
    const sigset_t set = caught_set();
    sigset_t mask;
    const int error = file_calls.sigprocmask(SIG_BLOCK, &set, &mask) == 0 ? 0 : errno;
    // Even unheld, the handler must no longer remove the file: the caller
    // removes it, and its name may then be taken by another.
    pending.dir = -1;
    const int restore_error = restore_actions(file);
    return error ? error : restore_error;
}

void release_signals(TemporaryFile* file) {
    // Setting a mask saved by sigprocmask() itself cannot fail.
    sigprocmask(SIG_SETMASK, &file->mask, nullptr);
}

}  // namespace br2nl
