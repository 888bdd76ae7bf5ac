#include "testing/scripted_streams.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <set>

namespace br2nl::testing {
namespace {

// The cookies of the streams not yet closed. The C library allocates a
// FILE where LeakSanitizer does not look, so a process that ends without
// closing a stream (a death test's child, which exits from the fatal
// error) would leak its cookie but for this set. It is never destroyed,
// so that it still holds them when the leak check runs, after the static
// destructors.
std::set<void*>& open_cookies() {
    static auto* const cookies = new std::set<void*>;
    return *cookies;
}

template <class Cookie>
int close_cookie(void* cookie) {
    open_cookies().erase(cookie);
    delete static_cast<Cookie*>(cookie);
    return 0;
}

// Opens a stream over `cookie`, which it owns and deletes when it is
// closed, with the calls in `io`; counted as open until then.
template <class Cookie>
std::FILE* open_cookie_stream(Cookie* cookie, const char* mode, cookie_io_functions_t io) {
    io.close = close_cookie<Cookie>;
    open_cookies().insert(cookie);
    return fopencookie(cookie, mode, io);
}

struct Source {
    const std::string* data;
    SourceScript script;
    std::size_t pos = 0;
    std::size_t step = 0;
    bool interrupted = false;  // the current step's interruption has happened
};

ssize_t source_read(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<Source*>(cookie);
    if (s->pos >= s->script.fail_at) {
        errno = EIO;
        return -1;
    }
    std::size_t chunk = size;
    if (!s->script.steps.empty()) {
        const std::uint8_t step = s->script.steps[s->step % s->script.steps.size()];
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

struct Sink {
    std::string* out;
    std::size_t accept;
    std::size_t accepted = 0;
};

ssize_t sink_write(void* cookie, const char* buf, size_t size) {
    auto* s = static_cast<Sink*>(cookie);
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

}  // namespace

std::FILE* scripted_source(const std::string& data, const SourceScript& script) {
    cookie_io_functions_t io{};
    io.read = source_read;
    return open_cookie_stream(new Source{&data, script}, "r", io);
}

std::FILE* scripted_sink(std::string* sink, std::size_t accept) {
    cookie_io_functions_t io{};
    io.write = sink_write;
    std::FILE* f = open_cookie_stream(new Sink{sink, accept}, "w", io);
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace br2nl::testing
