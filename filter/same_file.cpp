/*
 * Compares the device and inode of two descriptors, then checks that unread bytes remain.
 */
#include "filter/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace br2nl {

bool reads_its_own_output(int in) {
    struct stat input {};
    struct stat output {};
    if (fstat(in, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
    if (!S_ISREG(input.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
    const off_t read_position = lseek(in, 0, SEEK_CUR);
    // For an empty file 0 < 0 is false, so it is accepted.
    return read_position >= 0 && read_position < input.st_size;
}

}  // namespace br2nl
