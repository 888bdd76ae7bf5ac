// Buffers whose whole text lies in memory: never refilled, never grown.
#include <climits>
#include <cstring>

#include "runtime/fatal.h"
#include "runtime/memory.h"
#include "buffer/scan_state.h"

using namespace br2nl;

YY_BUFFER_STATE yy_scan_buffer(char* base, yy_size_t size) {
    // The block must end in the two sentinels. Its text must also fit the
    // int count of valid bytes. Nothing is read from a block too short to
    // hold the sentinels.
    if (size < 2) return nullptr;
    const yy_size_t text_size = size - 2;
    if (text_size > static_cast<yy_size_t>(INT_MAX)) return nullptr;
    if (base[text_size] != 0 || base[text_size + 1] != 0) return nullptr;

    auto b = static_cast<YY_BUFFER_STATE>(yy_mem_alloc(sizeof(yy_buffer_state)));
    if (!b) yy_fatal_error("out of dynamic memory in yy_scan_buffer()");

    b->yy_buf_size = text_size;
    b->yy_ch_buf = b->yy_buf_pos = base;
    b->yy_is_our_buffer = 0;
    b->yy_input_file = nullptr;
    b->yy_n_chars = static_cast<int>(text_size);
    b->yy_is_interactive = 0;
    b->yy_at_bol = 1;
    b->yy_fill_buffer = 0;
    b->yy_buffer_status = BUFFER_FRESH;

    yy_switch_to_buffer(b);
    return b;
}

YY_BUFFER_STATE yy_scan_bytes(const char* bytes, int len) {
    if (len < 0) yy_fatal_error("bad buffer in yy_scan_bytes()");

    // The text and its two sentinels; len <= INT_MAX, so this cannot wrap.
    const yy_size_t n = static_cast<yy_size_t>(len) + 2;
    auto buf = static_cast<char*>(yy_mem_alloc(n));
    if (!buf) yy_fatal_error("out of dynamic memory in yy_scan_bytes()");

    if (len > 0) std::memcpy(buf, bytes, static_cast<size_t>(len));
    // Indexed from n: len + 1 would overflow an int when len is INT_MAX.
    buf[n - 2] = buf[n - 1] = 0;

    YY_BUFFER_STATE b = yy_scan_buffer(buf, n);
    if (!b) yy_fatal_error("bad buffer in yy_scan_bytes()");

    // The copy is the buffer's, and goes with it.
    b->yy_is_our_buffer = 1;
    return b;
}

YY_BUFFER_STATE yy_scan_string(const char* yy_str) {
    // A string longer than an int can count must not wrap to a shorter one.
    const size_t len = std::strlen(yy_str);
    if (len > static_cast<size_t>(INT_MAX)) yy_fatal_error("bad buffer in yy_scan_bytes()");
    return yy_scan_bytes(yy_str, static_cast<int>(len));
}
