#include "joined_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace br2nl {
namespace {

// Where the joined stream stands.
struct Files {
    const char* program;  // names the program in messages
    char* const* next;    // the names not yet opened
    char* const* end;     // behind the last name
    const char* name;     // the file being read, for messages
    int fd = -1;          // its descriptor; -1 between files
    bool is_stdin;        // fd is standard input, which stays open
    bool failed = false;  // a file could not be opened or read
} files;

// Says why the file being opened or read failed, and moves on.
void report(int error) {
    std::fprintf(stderr, "%s: %s: %s\n", files.program, files.name, std::strerror(error));
    files.failed = true;
}

// Makes the next file that opens the current one; false when none is left.
bool open_next() {
    while (files.next != files.end) {
        files.name = *files.next++;
        files.is_stdin = std::strcmp(files.name, "-") == 0;
        files.fd = files.is_stdin ? STDIN_FILENO : open(files.name, O_RDONLY | O_CLOEXEC);
        if (files.fd >= 0) return true;
        report(errno);
    }
    return false;
}

void close_current() {
    if (!files.is_stdin) close(files.fd);
    files.fd = -1;
}

// The stream's read function: one read(2) of the current file, so that
// each call returns what the file gives, up to the stream's whole buffer.
// 0 only at the end of the last file: the end of any other file, and a
// failed one, move on to the next.
ssize_t read_files(void*, char* buffer, std::size_t size) {
    for (;;) {
        if (files.fd < 0 && !open_next()) return 0;
        const ssize_t n = read(files.fd, buffer, size);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        // A directory opens, and fails here with EISDIR.
        if (n < 0) report(errno);
        close_current();
    }
}

}  // namespace

std::FILE* open_joined_files(const char* program, char* const* names, int count) {
    files.program = program;
    files.next = names;
    files.end = names + count;
    // Only reading: without a write function writes fail, without a seek
    // function seeks fail, and without a close function fclose() frees the
    // stream alone.
    std::FILE* stream = fopencookie(nullptr, "r", {read_files, nullptr, nullptr, nullptr});
    if (!stream) std::fprintf(stderr, "%s: %s\n", program, std::strerror(errno));
    return stream;
}

bool a_joined_file_failed() { return files.failed; }

}  // namespace br2nl
