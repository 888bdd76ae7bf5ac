/*
 * Loads libbr2nl.so as a plugin host or a foreign-function interface
 * would: dlopen() with RTLD_NOW, which resolves every symbol the library
 * uses at once, and so fails when one (the scanner's yywrap(), say) is
 * defined nowhere. Then converts a line through the loaded library.
 *
 * usage: dlopen_host LIBRARY
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef size_t convert_fn(char *out, const char *in, size_t len);

int main(int argc, char **argv) {
    static const char input[] = "a<br>b<BR>c<Br>";
    static const char expected[] = "a\nb\nc<Br>";
    char out[sizeof input];
    void *library;
    convert_fn *convert;
    size_t n;

    if (argc != 2) return 2;
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    /* ISO C has no cast from void * to a function pointer; POSIX's way. */
    *(void **)&convert = dlsym(library, "br2nl_convert");
    if (!convert) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    n = convert(out, input, sizeof input - 1);
    if (n != strlen(expected) || memcmp(out, expected, n) != 0) {
        fprintf(stderr, "br2nl_convert() wrote \"%.*s\"\n", (int)n, out);
        return 1;
    }
    return dlclose(library) == 0 ? 0 : 1;
}
