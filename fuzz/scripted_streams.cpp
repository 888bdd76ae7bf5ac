/*
 * Builds stdio streams whose reads and writes follow a script. Opening one allocates a cookie that
 * carries its position or count from call to call; the close callback deletes it, so fclose() ends
 * its life. The script is copied into the cookie, but the data and the output string are only
 * pointed to.
 */
#include "scripted_streams.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace br2nl::fuzzing {
namespace {

struct Source {
    const std::string* data;
    SourceScript script;
    std::size_t pos = 0;
    std::size_t step = 0;
    bool interrupted = false;  // the current step's interruption has happened
};

ssize_t source_read(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<Source*>(cookie);
    // Since pos stops here, later reads fail too. If fail_at equals the data's size, the reader
    // gets EIO instead of end of file.
    if (s->pos >= s->script.fail_at) {
        errno = EIO;
        return -1;
    }
    std::size_t chunk = size;
    if (!s->script.steps.empty()) {
        const std::uint8_t step = s->script.steps[s->step % s->script.steps.size()];
        // An interruption leaves the step index alone, so the retry meets the same step. Step 0xC1
        // gives EINTR, then a chunk of (1 + 1) * 256 = 512 bytes.
        if ((step & 0x80) && !s->interrupted) {
            s->interrupted = true;
            errno = EINTR;
            return -1;
        }
        s->interrupted = false;
        ++s->step;
        chunk = (static_cast<std::size_t>(step & 0x3f) + 1) * ((step & 0x40) ? 256 : 1);
    }
    std::size_t n = std::min({size, chunk, s->data->size() - s->pos});
    if (s->script.fail_at != kNever) n = std::min(n, s->script.fail_at - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
}

int source_close(void* cookie) {
    delete static_cast<Source*>(cookie);
    return 0;
}

struct Sink {
    std::string* out;
    std::size_t accept;
    std::size_t accepted = 0;
};

ssize_t sink_write(void* cookie, const char* buf, size_t size) {
    auto* s = static_cast<Sink*>(cookie);
    // The cap by room keeps accepted at or below accept, so this cannot wrap.
    const std::size_t room = s->accept == kNever ? size : s->accept - s->accepted;
    if (room == 0) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, room);
    s->out->append(buf, n);
    s->accepted += n;
    return static_cast<ssize_t>(n);
}

int sink_close(void* cookie) {
    delete static_cast<Sink*>(cookie);
    return 0;
}

}  // namespace

std::FILE* scripted_source(const std::string& data, const SourceScript& script) {
    cookie_io_functions_t io{};
    io.read = source_read;
    io.close = source_close;
    return fopencookie(new Source{&data, script}, "r", io);
}

std::size_t deliverable(const std::string& data, const SourceScript& script) {
    return std::min(data.size(), script.fail_at);
}

std::FILE* scripted_sink(std::string* sink, std::size_t accept) {
    cookie_io_functions_t io{};
    io.write = sink_write;
    io.close = sink_close;
    std::FILE* f = fopencookie(new Sink{sink, accept}, "w", io);
    // Unbuffered, a failure shows at the output call, not at a later flush.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace br2nl::fuzzing
