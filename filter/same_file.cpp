#include "filter/same_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace br2nl {

bool reads_its_own_output(int in) {
    struct stat input {};
    struct stat output {};
    if (fstat(in, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
    if (!S_ISREG(input.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) return false;
    const off_t read_position = lseek(in, 0, SEEK_CUR);
    const int output_flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (read_position < 0 || output_flags < 0) return false;
    if (output_flags & O_APPEND) return read_position < input.st_size;
    const off_t write_position = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    return write_position >= 0 && read_position < write_position;
}

}  // namespace br2nl
