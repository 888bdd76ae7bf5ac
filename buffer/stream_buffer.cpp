// Buffers filled from a stream: creating, binding, emptying and loading
// them, and restarting the scanner on a stream.
#include <unistd.h>

#include "runtime/fatal.h"
#include "runtime/memory.h"
#include "buffer/partial_read.h"
#include "buffer/scan_state.h"
#include "buffer/stdio_peek.h"

using namespace br2nl;

YY_BUFFER_STATE yy_create_buffer(FILE* file, int size) {
    // The refill grows a full store by doubling its capacity, which can
    // never enlarge a capacity of 0: such a buffer would loop forever.
    if (size < 1) yy_fatal_error("bad buffer size in yy_create_buffer()");

    auto b = static_cast<YY_BUFFER_STATE>(yy_mem_alloc(sizeof(yy_buffer_state)));
    if (!b) yy_fatal_error("out of dynamic memory in yy_create_buffer()");

    b->yy_buf_size = static_cast<yy_size_t>(size);
    // +2 for the two sentinel NULs behind the valid text.
    b->yy_ch_buf = static_cast<char*>(yy_mem_alloc(b->yy_buf_size + 2));
    if (!b->yy_ch_buf) yy_fatal_error("out of dynamic memory in yy_create_buffer()");

    b->yy_is_our_buffer = 1;
    // yy_init_buffer() looks at the read mode before it sets it.
    b->yy_is_interactive = READ_BLOCKS;
    yy_init_buffer(b, file);
    return b;
}

void yy_init_buffer(YY_BUFFER_STATE b, FILE* file) {
    // The flush reloads a current buffer while it still names its previous
    // stream, so yyin is left as it was; yyrestart() switches yyin itself.
    yy_flush_buffer(b);

    // Partial reads were chosen for one stream. Binding the buffer to that
    // stream again, as the refill does at every end of input, keeps them;
    // another stream gets the reads that suit it.
    const bool keep_partial_reads = b->yy_is_interactive == READ_AVAILABLE && file == b->yy_input_file;
    b->yy_input_file = file;
    b->yy_fill_buffer = 1;
    if (!keep_partial_reads) b->yy_is_interactive = file && isatty(fileno(file)) > 0 ? READ_LINES : READ_BLOCKS;
}

void yy_set_partial_reads(YY_BUFFER_STATE b, int on) {
    if (!on) {
        if (b->yy_is_interactive == READ_AVAILABLE) b->yy_is_interactive = READ_BLOCKS;
    } else if (b->yy_is_interactive == READ_BLOCKS && yy_delivers_as_sent(b->yy_input_file)) {
        // Terminals keep their line reads, files and memory their blocks.
        b->yy_is_interactive = READ_AVAILABLE;
        yy_stdio_prepare_partial_reads(b->yy_input_file);
    }
}

void yy_flush_buffer(YY_BUFFER_STATE b) {
    if (!b) return;

    b->yy_n_chars = 0;
    // Two sentinels behind an empty text: the next match meets the end of
    // the buffer at once and asks for a refill.
    b->yy_ch_buf[0] = 0;
    b->yy_ch_buf[1] = 0;
    b->yy_buf_pos = b->yy_ch_buf;
    b->yy_at_bol = 1;
    b->yy_buffer_status = BUFFER_FRESH;

    if (b == yy_current_buffer) yy_load_buffer_state();
}

void yy_load_buffer_state() {
    yy_n_chars = yy_current_buffer->yy_n_chars;
    yytext = yy_c_buf_p = yy_current_buffer->yy_buf_pos;
    yyin = yy_current_buffer->yy_input_file;
    yy_hold_char = *yy_c_buf_p;
}

void yyrestart(FILE* input_file) {
    if (!yy_current_buffer) yy_current_buffer = yy_create_buffer(yyin, DEFAULT_BUFFER_SIZE);
    yy_init_buffer(yy_current_buffer, input_file);
    yy_load_buffer_state();
}
