#include "runtime/output.h"

#include <cstdio>
#include <cstring>

#include "br2nl.h"
#include "runtime/fatal.h"

namespace br2nl {

char yy_out_buf[OUTPUT_STORE_SIZE];
char* yy_out_pos = yy_out_buf;

namespace {

// Takes the gathered bytes out of the buffer before they are written, so
// that a fatal exit during or after the write finds nothing left to hand
// over, and no byte goes out twice.
struct Gathered {
    const char* text;
    std::size_t len;
};

Gathered take_gathered() {
    const Gathered g{yy_out_buf, static_cast<std::size_t>(yy_out_pos - yy_out_buf)};
    yy_out_pos = yy_out_buf;
    return g;
}

// Writes the gathered bytes `g`, taken out of the buffer, to yyout.
bool write_gathered(Gathered g) {
    // The ordinary, locking fwrite(): a host's other threads may write to
    // the same stream, and one call per block makes the lock cheap.
    //
    // A short write is a failure, even one that a signal interrupted:
    // glibc's stdio drops the bytes of its own buffer that such a write
    // could not write out, and an unbuffered stream may have written part
    // of the block twice, so writing the rest again would turn lost or
    // doubled output into success. The error indicator also reports a
    // failure of yyout's own buffer that an earlier call left behind.
    if (g.len > 0 && std::fwrite(g.text, 1, g.len, yyout) != g.len) return false;
    return !std::ferror(yyout);
}

}  // namespace

void yy_default_output() {
    if (!yyout) yyout = stdout;
}

bool yy_output_hand_over() {
    yy_default_output();
    return write_gathered(take_gathered());
}

bool yy_output_hand_over_block() {
    const auto gathered = static_cast<std::size_t>(yy_out_pos - yy_out_buf);
    if (gathered <= OUTPUT_BUFFER_SIZE) return yy_output_hand_over();
    yy_default_output();
    // The bytes past the block wait outside the buffer while it is written,
    // and go back to its front only once the write has succeeded.
    char past_block[OUTPUT_SLACK];
    const std::size_t past = gathered - OUTPUT_BUFFER_SIZE;
    std::memcpy(past_block, yy_out_buf + OUTPUT_BUFFER_SIZE, past);
    yy_out_pos = yy_out_buf;
    if (!write_gathered({yy_out_buf, OUTPUT_BUFFER_SIZE})) return false;
    std::memcpy(yy_out_buf, past_block, past);
    yy_out_pos = yy_out_buf + past;
    return true;
}

bool yy_output_flush() { return yy_output_hand_over() && std::fflush(yyout) == 0; }

void yy_output_hand_over_at_exit() { (void)yy_output_hand_over(); }

void yy_output_failed() { yy_fatal_error("output in scanner failed"); }

}  // namespace br2nl
