/* The least any filter does: read(2) standard input and write(2) it to
   standard output, 128 KiB at a time, as the filter reads. bench/run.py
   times it as the limit of a filter, beside cat, which to a regular file
   copies inside the kernel instead (copy_file_range) and so is no limit
   for a program that must see the bytes. */
#include <errno.h>
#include <unistd.h>

static char buffer[1 << 17];

int main(void) {
    for (;;) {
        ssize_t got = read(0, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        for (ssize_t put = 0; put < got;) {
            ssize_t n = write(1, buffer + put, (size_t)(got - put));
            if (n < 0) {
                if (errno == EINTR) continue;
                return 1;
            }
            put += n;
        }
    }
}
