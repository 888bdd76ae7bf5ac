/*
 * convert_file: turns each <br> and <BR> of a file into a newline in
 * place, through a shared memory mapping, and cuts the file to what the
 * conversion wrote.
 *
 *   $ printf 'one<br>two<BR>three\n' > page.txt
 *   $ convert_file page.txt
 *   $ cat page.txt
 *   one
 *   two
 *   three
 *
 * The conversion never writes more bytes than it reads, so it can write
 * over the text it converts. br2nl_convert() is all of it: linked with
 * libbr2nl.a, it takes nothing of the scanner, and linked with either
 * library it needs no yywrap().
 */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <br2nl.h>

int main(int argc, char **argv) {
    struct stat st;
    char *text;
    size_t size, n;
    int fd;

    if (argc != 2) {
        fprintf(stderr, "usage: convert_file FILE\n");
        return 2;
    }
    fd = open(argv[1], O_RDWR);
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    size = (size_t)st.st_size;
    /* An empty file has nothing to convert, and mmap() maps no 0 bytes. */
    if (size == 0) return close(fd) == 0 ? 0 : 1;
    text = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (text == MAP_FAILED) {
        perror(argv[1]);
        return 1;
    }
    n = br2nl_convert(text, text, size);
    /* The bytes behind the first n are what the text was: cut them off. */
    if (munmap(text, size) != 0 || ftruncate(fd, (off_t)n) != 0 || close(fd) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
