// Runs one way of seeing what a stream holds (buffer/stdio_peek.cpp, with
// the BR2NL_STDIO_PEEK_ macro that the configuration defines) on a stream
// in each state the code must count, and exits 0 only when every count is
// right. glibc's way reads fields of FILE and a flag value that no
// installed header defines: a C library whose FILE has other fields fails
// to compile here, and one whose fields or flag mean something else gives
// a wrong count, so the configuration chooses another way.
#include <cstdio>

#include "buffer/stdio_peek.cpp"

namespace {

int failures = 0;

void expect_ready(std::FILE* stream, std::size_t expected, const char* state) {
    const std::size_t ready = br2nl::yy_stdio_bytes_ready(stream);
    if (ready == expected) return;
    std::printf("%s: %zu bytes ready, not %zu\n", state, ready, expected);
    ++failures;
}

}  // namespace

int main() {
    std::FILE* stream = std::tmpfile();
    if (!stream || std::fputs("abcdef", stream) == EOF) return 2;
    std::rewind(stream);
    if (!br2nl::yy_stdio_may_read_around(stream, 1 << 20)) {
        std::printf("a stream with nothing read holds bytes\n");
        ++failures;
    }
    if (std::getc(stream) != 'a') return 2;
    expect_ready(stream, 5, "after the first byte is read");
    if (br2nl::yy_stdio_may_read_around(stream, 1 << 20)) {
        std::printf("a stream with bytes buffered may be read around\n");
        ++failures;
    }
    std::ungetc('a', stream);
    expect_ready(stream, 6, "after the byte read is pushed back");
    std::getc(stream);
    // A byte other than the one read does not fit in front of the read
    // pointer: glibc moves to its backup area, musl writes it in front.
    std::ungetc('z', stream);
    expect_ready(stream, 6, "after another byte is pushed back");
    if (std::getc(stream) != 'z') return 2;
    expect_ready(stream, 5, "after the pushed-back byte is read");
    char rest[8];
    if (std::fread(rest, 1, sizeof rest, stream) != 5) return 2;
    expect_ready(stream, 0, "at the end");
    std::fclose(stream);
    return failures == 0 ? 0 : 1;
}
