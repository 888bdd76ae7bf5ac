#include "testing/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "scanner/driver.h"
#include "scanner/tables.h"

namespace br2nl::testing {

std::FILE* file_with(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::rewind(f);
    return f;
}

std::string contents_of(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
    return out;
}

namespace {

struct HookCookie {
    std::string* sink;
    std::function<void(const std::string&)> on_write;
    bool writing = false;
};

ssize_t hook_write(void* cookie, const char* buf, size_t size) {
    auto* hook = static_cast<HookCookie*>(cookie);
    // A hook that ends the process (a death test) leaves this write
    // unfinished, and exit() flushes its bytes again: drop them, or the
    // hook would run again inside itself.
    if (hook->writing) return static_cast<ssize_t>(size);
    hook->writing = true;
    const std::string bytes(buf, size);
    hook->sink->append(bytes);
    if (hook->on_write) hook->on_write(bytes);
    hook->writing = false;
    return static_cast<ssize_t>(size);
}

int hook_close(void* cookie) {
    delete static_cast<HookCookie*>(cookie);
    return 0;
}

}  // namespace

std::FILE* hook_stream(std::string* sink, std::function<void(const std::string&)> on_write) {
    cookie_io_functions_t io{};
    io.write = hook_write;
    io.close = hook_close;
    std::FILE* f = fopencookie(new HookCookie{sink, std::move(on_write)}, "w", io);
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

void scan_into(std::string* sink, std::function<void(const std::string&)> on_write) {
    yyout = hook_stream(sink, std::move(on_write));
    while (yylex() != 0) {
    }
    std::fclose(yyout);
    yyout = nullptr;
}

std::string scan_to_end(const std::function<void()>& on_tag) {
    std::string out;
    if (!on_tag) {
        scan_into(&out);
        return out;
    }
    // yylex() token by token, without the block path, which decides tags
    // without running their action. A plain file catches the output: a
    // death test may end the process in on_tag(), with the stream open.
    yyout = std::tmpfile();
    yy_prepare_scan();
    for (;;) {
        const int act = yy_next_action();
        if (act == ACTION_END_OF_FILE) break;
        yy_run_action(act);
        if (act == ACTION_TAG) on_tag();
    }
    out = contents_of(yyout);
    std::fclose(yyout);
    yyout = nullptr;
    return out;
}

std::string scan_stream(const std::string& input, int capacity) {
    std::FILE* in = file_with(input);
    std::FILE* out = std::tmpfile();
    yyout = out;

    if (capacity > 0) {
        yy_switch_to_buffer(yy_create_buffer(in, capacity));
    } else {
        yyrestart(in);
    }
    while (yylex() != 0) {
    }
    std::string result = contents_of(out);

    // Release the buffer that read `in`, whichever it is, and forget the
    // streams closed below: the next scan starts from a buffer of its own,
    // and no buffer is ever created for a closed yyin.
    yy_delete_buffer(yy_current_buffer);
    yyin = nullptr;
    yyout = nullptr;
    std::fclose(in);
    std::fclose(out);
    return result;
}

std::string scan_memory(const std::string& input, MemoryBuffer kind) {
    std::FILE* out = std::tmpfile();
    yyout = out;

    std::vector<char> block(input.begin(), input.end());
    block.insert(block.end(), 2, '\0');
    YY_BUFFER_STATE b = kind == MemoryBuffer::kCopy
                            ? yy_scan_bytes(input.data(), static_cast<int>(input.size()))
                            : yy_scan_buffer(block.data(), static_cast<yy_size_t>(block.size()));
    EXPECT_NE(b, nullptr);
    while (yylex() != 0) {
    }
    std::string result = contents_of(out);
    // The scan wrote into the block, but left the input in it as it was.
    EXPECT_TRUE(std::equal(input.begin(), input.end(), block.begin()));

    yy_delete_buffer(b);
    yyout = nullptr;
    std::fclose(out);
    return result;
}

}  // namespace br2nl::testing
