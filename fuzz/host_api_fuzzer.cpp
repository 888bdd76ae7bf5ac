// A host program's use of the buffer API, decoded from the fuzzer's bytes:
// create, switch, delete, scan a string, bytes or a block, restart on a
// stream, flush, and scan to the end with an end-of-input hook that may
// switch buffers. Every buffer is released at the end of the run, so that
// LeakSanitizer sees whatever the scanner loses, and a block is freed as
// soon as its buffer is deleted, so that AddressSanitizer sees any later
// touch of it.
//
// A model of what each buffer has left to scan checks the output of every
// scan. It rests on one fact: yylex() always scans to the end of input, so
// between operations a stream buffer's store is empty and its stream is
// either untouched or at its end, and a buffer over memory has either all
// of its text left or none.
//
// A fatal error ends the process, which the fuzzer reports as a crash. The
// operations are those a correct host makes, so any fatal error is a
// finding: handles are live or null where null is allowed, capacities are
// at least 1, lengths are not negative, and a restart never binds a caller's
// block too small to hold an unfinished tag to a stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/reference.h"

namespace {

using br2nl::yy_current_buffer;
using br2nl::testing::reference_br2nl;

constexpr std::size_t kMaxText = 64;   // per operation: tags, not volume
constexpr std::size_t kMaxBuffers = 8;
constexpr int kMaxCapacity = 8;        // small capacities make stores grow

// A refill keeps an unfinished tag of up to 3 bytes ("<br"), reads at least
// one byte behind it, and always leaves one byte of the capacity free. A
// caller's block of smaller capacity cannot grow: restarted on a stream, it
// ends the process.
constexpr yy_size_t kSmallestRestartableCapacity = 3 + 1 + 1;

enum class Op {
    kCreate,
    kSwitch,
    kDelete,
    kScanString,
    kScanBytes,
    kScanBuffer,
    kRestart,
    kFlush,
    kScan,
    kMaxValue = kScan,
};

struct Stream {
    std::string data;
    std::FILE* file;
    bool read_to_end = false;
};

struct Buffer {
    YY_BUFFER_STATE handle;
    std::string memory_text;             // what is left, while never refilled
    std::unique_ptr<std::string> block;  // the caller's block of yy_scan_buffer()
};

// The end-of-input hook switches to this buffer once, if set.
YY_BUFFER_STATE chain_to = nullptr;

class Session {
  public:
    explicit Session(FuzzedDataProvider& provider) : provider_(provider) {
        yyout = open_memstream(&out_, &out_size_);
    }

    ~Session() {
        for (Buffer& b : buffers_) yy_delete_buffer(b.handle);
        yyin = nullptr;
        for (auto& s : streams_) std::fclose(s->file);
        std::fclose(yyout);
        yyout = nullptr;
        std::free(out_);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        while (provider_.remaining_bytes() > 0) step(provider_.ConsumeEnum<Op>());
    }

  private:
    void step(Op op) {
        switch (op) {
        case Op::kCreate: {
            if (buffers_.size() >= kMaxBuffers) return;
            int capacity = provider_.ConsumeIntegralInRange(0, kMaxCapacity);
            if (capacity == 0) capacity = br2nl::DEFAULT_BUFFER_SIZE;
            buffers_.push_back({yy_create_buffer(new_stream(), capacity), {}, nullptr});
            return;
        }
        case Op::kSwitch:
            if (Buffer* b = pick()) yy_switch_to_buffer(b->handle);
            return;
        case Op::kDelete:
            remove(pick());
            return;
        case Op::kScanString: {
            if (buffers_.size() >= kMaxBuffers) return;
            const std::string text = provider_.ConsumeRandomLengthString(kMaxText);
            buffers_.push_back({yy_scan_string(text.c_str()), text.substr(0, text.find('\0')), nullptr});
            return;
        }
        case Op::kScanBytes: {
            if (buffers_.size() >= kMaxBuffers) return;
            const std::string text = provider_.ConsumeRandomLengthString(kMaxText);
            buffers_.push_back({yy_scan_bytes(text.data(), static_cast<int>(text.size())), text, nullptr});
            return;
        }
        case Op::kScanBuffer:
            scan_buffer();
            return;
        case Op::kRestart:
            if (yy_current_buffer && !yy_current_buffer->yy_is_our_buffer &&
                yy_current_buffer->yy_buf_size < kSmallestRestartableCapacity)
                return;
            yyrestart(new_stream());
            adopt_current();
            return;
        case Op::kFlush:
            if (Buffer* b = pick()) {
                yy_flush_buffer(b->handle);
                b->memory_text.clear();
            } else {
                yy_flush_buffer(nullptr);
            }
            return;
        case Op::kScan:
            scan_to_end();
            return;
        }
    }

    std::FILE* new_stream() {
        auto s = std::make_unique<Stream>();
        s->data = provider_.ConsumeRandomLengthString(kMaxText);
        s->file = fmemopen(s->data.data(), s->data.size(), "r");
        if (!s->file) std::abort();
        streams_.push_back(std::move(s));
        return streams_.back()->file;
    }

    // A live buffer, or null (one choice beyond the last buffer).
    Buffer* pick() {
        const auto i = provider_.ConsumeIntegralInRange<std::size_t>(0, buffers_.size());
        return i < buffers_.size() ? &buffers_[i] : nullptr;
    }

    Buffer* find(YY_BUFFER_STATE handle) {
        for (Buffer& b : buffers_)
            if (b.handle == handle) return &b;
        return nullptr;
    }

    void remove(Buffer* b) {
        if (!b) {
            yy_delete_buffer(nullptr);
            return;
        }
        yy_delete_buffer(b->handle);
        // Frees the caller's block now: the scanner must never touch it again.
        buffers_.erase(buffers_.begin() + (b - buffers_.data()));
    }

    // yylex() and yyrestart() create a buffer themselves when none is current.
    void adopt_current() {
        if (yy_current_buffer && !find(yy_current_buffer)) buffers_.push_back({yy_current_buffer, {}, nullptr});
    }

    void scan_buffer() {
        if (buffers_.size() >= kMaxBuffers) return;
        auto block = std::make_unique<std::string>(provider_.ConsumeRandomLengthString(kMaxText));
        // Mostly a well-formed block; sometimes one the scanner must refuse.
        const bool well_formed = provider_.ConsumeBool();
        if (well_formed) block->append(2, '\0');
        const bool acceptable = block->size() >= 2 && block->end()[-1] == 0 && block->end()[-2] == 0;

        const YY_BUFFER_STATE before = yy_current_buffer;
        const YY_BUFFER_STATE b = yy_scan_buffer(block->data(), static_cast<yy_size_t>(block->size()));
        if ((b != nullptr) != acceptable) fail("yy_scan_buffer() accepted a bad block or refused a good one");
        if (!b) {
            if (yy_current_buffer != before) fail("a refused block changed the current buffer");
            return;
        }
        std::string text = block->substr(0, block->size() - 2);
        buffers_.push_back({b, std::move(text), std::move(block)});
    }

    // What stream `f` has left: all of its data, until a scan reads it to
    // its end.
    std::string unread(std::FILE* f) const {
        for (const auto& s : streams_)
            if (s->file == f) return s->read_to_end ? "" : s->data;
        return "";  // no stream, or standard input, which is /dev/null
    }

    void read_to_end(std::FILE* f) {
        for (auto& s : streams_)
            if (s->file == f) s->read_to_end = true;
    }

    std::string left_in(YY_BUFFER_STATE h) {
        return h->yy_fill_buffer ? unread(h->yy_input_file) : find(h)->memory_text;
    }

    void mark_scanned(YY_BUFFER_STATE h) {
        if (h->yy_fill_buffer)
            read_to_end(h->yy_input_file);
        else
            find(h)->memory_text.clear();
    }

    void scan_to_end() {
        if (!yy_current_buffer) {
            // yylex() creates a buffer on yyin, or on stdin if yyin is null.
            std::FILE* in = yyin ? yyin : stdin;
            check_scan(reference_br2nl(unread(in)), nullptr);
            read_to_end(in);
            adopt_current();
            return;
        }

        // Maybe let the end-of-input hook go on in another buffer, or in
        // this one, whose stream (if any) has then ended.
        const YY_BUFFER_STATE first = yy_current_buffer;
        Buffer* next = provider_.ConsumeBool() ? pick() : nullptr;
        chain_to = next ? next->handle : nullptr;
        std::string expected = reference_br2nl(left_in(first));
        if (next && next->handle != first) expected += reference_br2nl(left_in(next->handle));
        check_scan(expected, next);
        mark_scanned(first);
        if (next) mark_scanned(next->handle);
    }

    void check_scan(const std::string& expected, const Buffer* next) {
        std::fflush(yyout);
        const std::size_t before = out_size_;
        if (yylex() != 0) fail("yylex() returned non-zero");
        std::fflush(yyout);
        if (std::string(out_ + before, out_size_ - before) != expected) fail("output differs from the reference");
        if (chain_to) fail("the end-of-input hook was not called");
        if (next && next->handle != yy_current_buffer) fail("the hook's switch did not stick");
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "host_api_fuzzer: %s\n", what);
        std::abort();
    }

    FuzzedDataProvider& provider_;
    std::vector<Buffer> buffers_;
    std::vector<std::unique_ptr<Stream>> streams_;
    char* out_ = nullptr;
    std::size_t out_size_ = 0;
};

}  // namespace

extern "C" int yywrap() {
    if (!chain_to) return 1;
    // Once: switch to the chosen buffer and go on there. Returning 0 for
    // the current buffer itself restarts it on yyin, which has ended.
    const YY_BUFFER_STATE next = chain_to;
    chain_to = nullptr;
    yy_switch_to_buffer(next);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // yylex() reads standard input when a host leaves yyin null; here that
    // is an empty input, not the terminal the fuzzer runs on.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    Session session(provider);
    session.run();
    return 0;
}
