/*
 * Passes each operand in turn through one shared conversion stream, so bytes left undecided at the
 * end of one file meet the start of the next. The loop folds each file's outcome into the result:
 * a failed file is passed over, a failed write ends the loop. What the stream still holds is
 * written once, after the last file.
 */
#include "filter/joined_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "br2nl.h"
#include "filter/descriptor_conversion.h"
#include "filter/messages.h"
#include "filter/same_file.h"

namespace br2nl {
namespace {

enum class Outcome { CONVERTED, FILE_FAILED, OUTPUT_FAILED };

// Converts the open file `fd` with the stream the files share.
Outcome convert_file(const char* program, const char* name, int fd, PieceConversion stream) {
    // Asked for each file just before its first read, because output from earlier files may have
    // made this one grow.
    if (reads_its_own_output(fd)) {
        report_file(program, name, INPUT_IS_OUTPUT);
        return Outcome::FILE_FAILED;
    }
    const Transfer t = convert_descriptor(fd, STDOUT_FILENO, stream, ::write);
    if (t.failed == Transfer::Failed::WRITE) return Outcome::OUTPUT_FAILED;
    if (t.failed == Transfer::Failed::READ) {
        // A directory opens, and fails here with EISDIR.
        report_file(program, name, std::strerror(t.error));
        return Outcome::FILE_FAILED;
    }
    return Outcome::CONVERTED;
}

}  // namespace

JoinedResult convert_joined_files(const char* program, char* const* names, int count, ConversionMode mode) {
    ModeStream stream(mode);
    JoinedResult result{false, false};
    for (int i = 0; i < count && !result.output_failed; ++i) {
        const char* name = names[i];
        const bool is_stdin = std::strcmp(name, "-") == 0;
        const int fd = is_stdin ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            report_file(program, name, std::strerror(errno));
            result.a_file_failed = true;
            continue;
        }
        const Outcome outcome = convert_file(program, name, fd, stream.conversion());
        // Accumulated, so that a later file that converts does not clear an earlier failure.
        result.a_file_failed |= outcome == Outcome::FILE_FAILED;
        result.output_failed = outcome == Outcome::OUTPUT_FAILED;
        // Standard input stays open: were descriptor 0 closed, the next open() could be given that
        // number.
        if (!is_stdin) close(fd);
    }
    if (!result.output_failed)
        result.output_failed = write_held_bytes(stream.conversion(), STDOUT_FILENO, ::write) != 0;
    return result;
}

}  // namespace br2nl
