// Moving between buffers, and releasing them.
#include "runtime/fatal.h"
#include "runtime/memory.h"
#include "buffer/scan_state.h"

using namespace br2nl;

void yy_switch_to_buffer(YY_BUFFER_STATE new_buffer) {
    if (new_buffer == yy_current_buffer) return;
    // Only deleting the current buffer leaves none current; a switch to no
    // buffer would leave the scan position in a store nobody describes.
    if (!new_buffer) yy_fatal_error("bad buffer in yy_switch_to_buffer()");

    if (yy_current_buffer) {
        // Undo the NUL that ends yytext, so that the store holds the input
        // again, and save where the scan stopped.
        *yy_c_buf_p = yy_hold_char;
        yy_current_buffer->yy_buf_pos = yy_c_buf_p;
        yy_current_buffer->yy_n_chars = yy_n_chars;
    }

    yy_current_buffer = new_buffer;
    yy_load_buffer_state();

    // Tells the driver that an end-of-input hook which returned 0 has
    // already chosen the buffer to go on with.
    yy_did_buffer_switch_on_eof = 1;
}

void yy_delete_buffer(YY_BUFFER_STATE b) {
    if (!b) return;
    if (b == yy_current_buffer) yy_current_buffer = nullptr;
    if (b->yy_is_our_buffer) yy_mem_free(b->yy_ch_buf);
    yy_mem_free(b);
}
