#include "output.h"

#include <cstdio>

#include "br2nl.h"

namespace br2nl {

char* yy_pending_begin = nullptr;
char* yy_pending_end = nullptr;

void yy_pending_write() {
    if (yy_pending_begin == yy_pending_end) return;
    const char* const text = yy_pending_begin;
    const auto len = static_cast<std::size_t>(yy_pending_end - yy_pending_begin);
    // Empty before the write: a stream that runs host code may call back
    // into the scanner, and must find nothing pending.
    yy_pending_begin = yy_pending_end;
    // The stream's lock: a host's other threads may write to yyout too.
    std::fwrite(text, len, 1, yyout);
}

}  // namespace br2nl
