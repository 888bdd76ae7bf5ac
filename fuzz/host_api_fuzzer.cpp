// A host program's use of the buffer API, decoded from the fuzzer's bytes:
// create, switch, delete, scan a string, bytes or a block, restart on a
// stream, flush, rebind a buffer (yy_init_buffer), reload the current one
// (yy_load_buffer_state), assign yyin or yyout directly, and scan to the
// end with an end-of-input hook that may go on several times: in another
// buffer, in a new stream it assigns to yyin, or in whatever yyin is. Every
// buffer is released at the end of the run, so that LeakSanitizer sees
// whatever the scanner loses, and a block is freed as soon as its buffer is
// deleted, so that AddressSanitizer sees any later touch of it.
//
// Streams hand out their bytes in scripted chunks, with reads interrupted
// by signals; some fail for good at a chosen byte. A scan that reads such a
// stream must end with "input in scanner failed" (fatal_recovery.h), after
// writing everything it scanned before; that ends the session, as it would
// end the host.
//
// A model of the scanner checks the output of every scan. It rests on one
// fact: yylex() always scans to the end of input, so between operations a
// stream buffer's store is empty and it reads the scanner-wide yyin when it
// is next scanned, and a buffer over memory has either all of its text left
// or none. The model keeps, per buffer, the stream its record names, whether
// it is fresh (its next scan takes yyin into the record), the text left at
// the scan position and at the position its record saved; and the stream
// yyin holds.
//
// The first byte chooses the scanner's block path, so that every path runs.
//
// The operations are those a correct host makes, so any other fatal error
// is a finding: handles are live or null where null is allowed, capacities
// are at least 1, lengths are not negative, and no caller's block too small
// to hold an unfinished tag is ever bound to a stream.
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
#include "block_path_choice.h"
#include "fatal_recovery.h"
#include "testing/reference.h"
#include "testing/scripted_streams.h"

namespace {

using br2nl::yy_current_buffer;
// The reference, the scripted streams and the fuzzers' shared helpers.
using namespace br2nl::testing;
using namespace br2nl::fuzzing;

constexpr std::size_t kMaxText = 64;       // per string, bytes or block: tags, not volume
constexpr std::size_t kMaxStream = 40000;  // crosses the 8192-byte read and the default store
constexpr std::size_t kMaxBuffers = 8;
constexpr int kMaxCapacity = 8;  // small capacities make stores grow
constexpr int kMaxHookContinuations = 4;

// A refill keeps an unfinished tag of up to 3 bytes ("<br"), reads at least
// one byte behind it, and always leaves one byte of the capacity free. A
// caller's block of smaller capacity cannot grow: bound to a stream, it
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
    kInitBuffer,
    kLoadState,
    kAssignYyin,
    kAssignYyout,
    kScan,
    kMaxValue = kScan,
};

struct Stream {
    std::string data;
    SourceScript script;
    std::FILE* file = nullptr;
    bool read_to_end = false;
};

struct Buffer {
    YY_BUFFER_STATE handle;
    bool memory;                         // never refilled: its text is all there is
    bool fresh;                          // its next scan takes over yyin into its record
    std::string left;                    // memory: the text the scan position has left
    std::string saved;                   // memory: the text the record's saved position has left
    std::FILE* stream;                   // the stream the record names
    std::unique_ptr<std::string> block;  // the caller's block of yy_scan_buffer()
};

// What the end-of-input hook does at each call of one scan, in order; once
// they are used up it returns 1.
struct HookStep {
    enum { kSwitch, kAssignYyin, kNothing } kind;
    YY_BUFFER_STATE buffer;  // kSwitch
    std::FILE* stream;       // kAssignYyin
};
std::vector<HookStep> hook_steps;
std::size_t hook_calls = 0;
std::vector<YY_BUFFER_STATE> current_at_hook;  // the current buffer at each call

// The first yylex() of the process loads the current buffer, as a switch
// to it would: the model must know whether it has run.
bool scanner_initialised = false;

class Session {
  public:
    explicit Session(FuzzedDataProvider& provider) : provider_(provider) { assign_yyout(); }

    ~Session() {
        adopt_current();
        for (Buffer& b : buffers_) yy_delete_buffer(b.handle);
        yyin = nullptr;
        yyout = nullptr;
        for (auto& s : streams_) std::fclose(s->file);
        for (std::FILE* f : sinks_) std::fclose(f);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        while (provider_.remaining_bytes() > 0 && !ended_) step(provider_.ConsumeEnum<Op>());
    }

  private:
    void step(Op op) {
        switch (op) {
        case Op::kCreate: {
            if (buffers_.size() >= kMaxBuffers) return;
            int capacity = provider_.ConsumeIntegralInRange(0, kMaxCapacity);
            if (capacity == 0) capacity = br2nl::DEFAULT_BUFFER_SIZE;
            std::FILE* in = new_stream();
            buffers_.push_back({yy_create_buffer(in, capacity), false, true, {}, {}, in, nullptr});
            return;
        }
        case Op::kSwitch:
            if (Buffer* b = pick()) {
                Buffer* before = current();
                yy_switch_to_buffer(b->handle);
                if (b != before) switched(before, b);
            }
            return;
        case Op::kDelete:
            remove(pick());
            return;
        case Op::kScanString: {
            if (buffers_.size() >= kMaxBuffers) return;
            std::string text = provider_.ConsumeRandomLengthString(kMaxText);
            Buffer* before = current();
            YY_BUFFER_STATE h = yy_scan_string(text.c_str());
            text.resize(std::min(text.size(), text.find('\0')));
            add_memory_buffer(before, h, text, nullptr);
            return;
        }
        case Op::kScanBytes: {
            if (buffers_.size() >= kMaxBuffers) return;
            const std::string text = provider_.ConsumeRandomLengthString(kMaxText);
            Buffer* before = current();
            add_memory_buffer(before, yy_scan_bytes(text.data(), static_cast<int>(text.size())), text, nullptr);
            return;
        }
        case Op::kScanBuffer:
            scan_buffer();
            return;
        case Op::kRestart: {
            if (yy_current_buffer && !may_bind_to_a_stream(yy_current_buffer)) return;
            std::FILE* in = new_stream();
            yyrestart(in);
            adopt_current();
            restarted(current(), in);
            return;
        }
        case Op::kFlush:
            if (Buffer* b = pick()) {
                yy_flush_buffer(b->handle);
                b->fresh = true;
                b->left.clear();
                b->saved.clear();
                if (b->handle == yy_current_buffer) model_yyin_ = b->stream;
            } else {
                yy_flush_buffer(nullptr);
            }
            return;
        case Op::kInitBuffer:
            if (Buffer* b = pick(); b && may_bind_to_a_stream(b->handle)) {
                std::FILE* in = provider_.ConsumeBool() ? new_stream() : nullptr;
                yy_init_buffer(b->handle, in);
                // Its flush reloads a current buffer before the rebinding.
                if (b->handle == yy_current_buffer) model_yyin_ = b->stream;
                b->memory = false;
                b->fresh = true;
                b->left.clear();
                b->saved.clear();
                b->stream = in;
            }
            return;
        case Op::kLoadState:
            if (Buffer* b = current()) {
                yy_load_buffer_state();
                b->left = b->saved;
                model_yyin_ = b->stream;
            }
            return;
        case Op::kAssignYyin:
            yyin = model_yyin_ = provider_.ConsumeBool() ? new_stream() : nullptr;
            return;
        case Op::kAssignYyout:
            assign_yyout();
            return;
        case Op::kScan:
            scan_to_end();
            return;
        }
    }

    std::FILE* new_stream() {
        auto s = std::make_unique<Stream>();
        const std::string unit = provider_.ConsumeRandomLengthString(kMaxText);
        const auto repeat = provider_.ConsumeIntegralInRange<std::size_t>(1, 1000);
        for (std::size_t i = 0; i < repeat && s->data.size() + unit.size() <= kMaxStream; ++i) s->data += unit;
        s->script.steps = provider_.ConsumeBytes<std::uint8_t>(provider_.ConsumeIntegralInRange(0, 4));
        if (provider_.ConsumeIntegralInRange(0, 7) == 0)
            s->script.fail_at = provider_.ConsumeIntegralInRange<std::size_t>(0, s->data.size());
        s->file = scripted_source(s->data, s->script);
        if (!s->file) std::abort();
        streams_.push_back(std::move(s));
        return streams_.back()->file;
    }

    void assign_yyout() {
        sinks_.push_back(scripted_sink(&sink_contents_.emplace_back()));
        expected_.emplace_back();
        yyout = sinks_.back();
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

    Buffer* current() { return yy_current_buffer ? find(yy_current_buffer) : nullptr; }

    static bool may_bind_to_a_stream(YY_BUFFER_STATE h) {
        return h->yy_is_our_buffer || h->yy_buf_size >= kSmallestRestartableCapacity;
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

    // yylex() and yyrestart() create a buffer themselves when none is
    // current: a stream buffer on the yyin of that moment, or on stdin if
    // yyin is null. Its stream is the one the model does not name.
    void adopt(YY_BUFFER_STATE h) {
        if (!h || find(h)) return;
        buffers_.push_back({h, false, true, {}, {}, h->yy_input_file, nullptr});
    }

    void adopt_current() { adopt(yy_current_buffer); }

    // A new buffer over memory, made current instead of `before`.
    void add_memory_buffer(Buffer* before, YY_BUFFER_STATE h, const std::string& text,
                           std::unique_ptr<std::string> block) {
        if (before) before->saved = before->left;
        buffers_.push_back({h, true, true, text, text, nullptr, std::move(block)});
        model_yyin_ = nullptr;
    }

    // A switch saves where `before` stopped and loads `after`.
    void switched(Buffer* before, Buffer* after) {
        if (before) before->saved = before->left;
        after->left = after->saved;
        model_yyin_ = after->stream;
    }

    // A restart, by the host or by the driver, binds the current buffer to
    // `in`, empties it and makes it a stream buffer.
    void restarted(Buffer* b, std::FILE* in) {
        b->memory = false;
        b->fresh = true;
        b->left.clear();
        b->saved.clear();
        b->stream = in;
        model_yyin_ = in;
    }

    void scan_buffer() {
        if (buffers_.size() >= kMaxBuffers) return;
        auto block = std::make_unique<std::string>(provider_.ConsumeRandomLengthString(kMaxText));
        // Mostly a well-formed block; sometimes one the scanner must refuse.
        const bool well_formed = provider_.ConsumeBool();
        if (well_formed) block->append(2, '\0');
        const bool acceptable = block->size() >= 2 && block->end()[-1] == 0 && block->end()[-2] == 0;

        const YY_BUFFER_STATE before = yy_current_buffer;
        Buffer* const before_in_model = current();
        const YY_BUFFER_STATE b = yy_scan_buffer(block->data(), static_cast<yy_size_t>(block->size()));
        if ((b != nullptr) != acceptable) fail("yy_scan_buffer() accepted a bad block or refused a good one");
        if (!b) {
            if (yy_current_buffer != before) fail("a refused block changed the current buffer");
            return;
        }
        std::string text = block->substr(0, block->size() - 2);
        add_memory_buffer(before_in_model, b, text, std::move(block));
    }

    Stream* stream_of(std::FILE* f) {
        for (auto& s : streams_)
            if (s->file == f) return s.get();
        return nullptr;  // no stream, or standard input, which is /dev/null
    }

    // What the scanner writes for the rest of stream `f`, which it reads to
    // its end or to its failure; sets failed_ for the latter.
    std::string read_rest_of(std::FILE* f) {
        Stream* s = stream_of(f);
        if (!s || s->read_to_end) return "";
        s->read_to_end = true;
        if (s->script.fail_at == kNever) return reference_br2nl(s->data);
        failed_ = true;
        return reference_br2nl(without_tag_beginning(s->data.substr(0, s->script.fail_at)));
    }

    // Runs the model over one scan, choosing what the hook does at each
    // end of input, and returns the output it expects.
    std::string model_scan() {
        hook_steps.clear();
        hook_calls = 0;
        current_at_hook.clear();
        failed_ = false;
        std::string expected;
        Buffer* b = current();  // null: the buffer yylex() creates
        if (!b) {
            model_yyin_ = model_yyin_ ? model_yyin_ : stdin;
        } else if (!scanner_initialised) {
            b->left = b->saved;
            model_yyin_ = b->stream;
        }
        for (int continuations = 0;; ++continuations) {
            // A fresh buffer takes over yyin into its record when the scan
            // first reaches its end; a stream buffer, restarted at the end
            // of its input, is always fresh between scans.
            if (b && b->fresh) {
                b->stream = model_yyin_;
                b->fresh = !b->memory;
            }
            if (b && b->memory) {
                expected += reference_br2nl(b->left);
                b->left.clear();
            } else {
                expected += read_rest_of(model_yyin_);
                if (failed_) return expected;
            }
            if (continuations == kMaxHookContinuations || !provider_.ConsumeBool()) return expected;
            if (!plan_hook_step(b)) return expected;
        }
    }

    // Chooses what the hook does at the end of `b` (null: the buffer yylex()
    // created) and applies it to the model, `b` becoming the buffer the scan
    // goes on in; false when it returns 1.
    bool plan_hook_step(Buffer*& b) {
        const YY_BUFFER_STATE handle = b ? b->handle : nullptr;
        switch (provider_.ConsumeIntegralInRange(0, 2)) {
        case 0:
            if (Buffer* next = pick(); next && next->handle != handle) {
                hook_steps.push_back({HookStep::kSwitch, next->handle, nullptr});
                switched(b, next);
                b = next;
                return true;
            }
            [[fallthrough]];  // the hook names nothing new: the driver restarts on yyin
        case 1:
            // Even on no stream: the host could assign one before the next scan.
            if (b && !may_bind_to_a_stream(b->handle)) return false;
            hook_steps.push_back({HookStep::kNothing, nullptr, nullptr});
            if (b) restarted(b, model_yyin_);
            return true;
        default: {
            if (b && !may_bind_to_a_stream(b->handle)) return false;
            std::FILE* in = new_stream();
            hook_steps.push_back({HookStep::kAssignYyin, nullptr, in});
            if (b) restarted(b, in);
            model_yyin_ = in;
            return true;
        }
        }
    }

    void scan_to_end() {
        const std::string expected = model_scan();

        const std::size_t sink = sinks_.size() - 1;
        expected_[sink] += expected;
        const char* const fatal = run_catching_fatal([] {
            if (yylex() != 0) std::abort();
        });
        scanner_initialised = true;
        for (YY_BUFFER_STATE h : current_at_hook) adopt(h);
        adopt_current();

        if (failed_) {
            if (!fatal || std::string(fatal) != "input in scanner failed") fail("a stream's failure went unreported");
            ended_ = true;
        } else if (fatal) {
            fail(fatal);
        } else if (hook_calls != hook_steps.size() + 1) {
            fail("the hook was called other than the model expects");
        }
        if (sink_contents_[sink] != expected_[sink]) fail("output differs from the reference");
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "host_api_fuzzer: %s\n", what);
        std::abort();
    }

    FuzzedDataProvider& provider_;
    std::vector<Buffer> buffers_;
    std::vector<std::unique_ptr<Stream>> streams_;
    std::FILE* model_yyin_ = nullptr;  // what the model says yyin holds
    std::vector<std::FILE*> sinks_;    // every yyout so far; the last is current
    std::vector<std::string> sink_contents_;
    std::vector<std::string> expected_;  // per sink
    bool failed_ = false;                // the scan meets a failing stream
    bool ended_ = false;                 // a fatal error ended the session
};

}  // namespace

extern "C" int yywrap() {
    const std::size_t i = hook_calls++;
    current_at_hook.push_back(br2nl::yy_current_buffer);
    if (i >= hook_steps.size()) return 1;
    const HookStep& step = hook_steps[i];
    switch (step.kind) {
    case HookStep::kSwitch:
        yy_switch_to_buffer(step.buffer);
        break;
    case HookStep::kAssignYyin:
        yyin = step.stream;
        break;
    case HookStep::kNothing:
        break;
    }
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
    use_block_path(provider.ConsumeIntegralInRange(0, kBlockPaths - 1));
    Session session(provider);
    session.run();
    return 0;
}
