// The new file of -i, under a name of its own in the file's directory, and
// its removal when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the process
// before the file is renamed into place.
#ifndef BR2NL_FILTER_TEMPORARY_FILE_H
#define BR2NL_FILTER_TEMPORARY_FILE_H

#include <signal.h>

namespace br2nl {

// "br2nl" and six letters or digits, with the terminating NUL.
using TemporaryName = char[12];

// Tries names until one does not exist: `try_name` is called with each and
// returns 0 when it could take the name, EEXIST when the name exists, or
// another errno to give up. Returns what the last call returned.
int with_unused_name(TemporaryName name, int (*try_name)(const char* name, void* context), void* context);

constexpr int kCaughtSignalCount = 4;

struct TemporaryFile {
    int dir;                                      // the directory it is in
    TemporaryName name;                           // its name there
    int fd;                                       // open for writing; -1 when closed
    sigset_t mask;                                // the signal mask before the signals were held
    struct sigaction before[kCaughtSignalCount];  // the actions that catching replaced
    bool caught[kCaughtSignalCount];              // which of the signals are caught
};

// Creates a new, empty file in `dir` (mode 0600, open only for this
// process) and arranges that a signal that ends the process removes it,
// until hold_signals(). Signals the process ignores stay ignored. Returns 0,
// or an errno with nothing left behind.
int create_temporary_file(int dir, TemporaryFile* file);

// Holds the signals back and gives them their old actions again: from here
// until release_signals(), a signal waits, so that the renames that follow
// are not cut short and no handler runs between them. Returns 0 or an
// errno; either way, release_signals() must follow.
int hold_signals(TemporaryFile* file);

// Lets the held signals through, with their old actions. By then the file
// is renamed, or removed.
void release_signals(TemporaryFile* file);

}  // namespace br2nl

#endif
