// Arbitrary bytes through the scanner, delivered in every way a host can
// deliver them, must come out exactly as the reference replacement.
//
// The text may be repeated to a longer input and cut into pieces, one per
// input: the end-of-input hook goes on with each next piece by assigning
// yyin, by restarting, by switching to a new stream buffer or by scanning
// a copy. Every block path of the scanner runs. Streams hand out their
// bytes in scripted chunks, with reads
// interrupted by signals, and one read or one write may fail for good: the
// scan must then end with its fatal message, after writing exactly what
// it scanned (fatal_recovery.h).
//
// Input layout (FuzzedDataProvider): the choices are taken from the end of
// the data, the text is everything else.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "block_path_choice.h"
#include "fatal_recovery.h"
#include "testing/reference.h"
#include "testing/scripted_streams.h"

namespace {

// The reference, the scripted streams and the fuzzers' shared helpers.
using namespace br2nl::testing;
using namespace br2nl::fuzzing;

// Every path of the scanner depends only on the few bytes of an unfinished
// tag and on where reads, chunks and capacities split the text. 64 KiB of
// fuzzer data crosses the 8192-byte read and the 16384-byte default store
// several times; repetition makes longer inputs from short data, up to
// 160 KiB, beyond which each run only gets slower. A store of a few bytes
// is refilled every byte or two: 16 KiB shows all it does.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxText = 160 * 1024;
constexpr std::size_t kMaxTextInATinyStore = 16 * 1024;
constexpr int kTinyStore = 64;
constexpr std::size_t kMaxPieces = 4;

enum class Delivery {
    kStream,        // yyin set, the first yylex() creates its default buffer
    kHostBuffer,    // yy_create_buffer() of the chosen capacity on the stream
    kTerminal,      // the same, read one line per refill as from a terminal
    kPartialReads,  // the same, reading what has arrived through a stdio
                    // buffer of the store's size, so that refills are short
    kScanBytes,
    kScanString,  // the text before its first NUL
    kScanBuffer,  // the text and two NULs, scanned in place
    kMaxValue = kScanBuffer,
};

// How the hook goes on with the next piece.
enum class Next {
    kAssignYyin,  // and return 0: the driver restarts the buffer on it
    kRestart,     // yyrestart() on it, and return 0
    kNewBuffer,   // a new stream buffer of the chosen capacity, switched to
    kScanBytes,   // a copy of it, switched to
    kMaxValue = kScanBytes,
};

enum class Failure { kNone, kRead, kWrite, kMaxValue = kWrite };

struct Run {
    int path;  // block_path_choice.h
    Delivery delivery;
    int capacity;
    SourceScript script;  // for every stream; fail_at only for the last piece's
    std::vector<std::string> pieces;
    std::vector<Next> nexts;  // nexts[i - 1]: how piece i follows
    Failure failure;
    std::uint32_t failure_at;  // a byte of the last piece, or of the output

    // State of the scan.
    std::size_t next_piece = 1;
    std::vector<YY_BUFFER_STATE> buffers;
    std::vector<std::FILE*> sources;
};

Run* run = nullptr;

// A caller's block of smaller capacity cannot hold an unfinished tag, the
// byte a refill reads and the byte it leaves free: restarted on a stream,
// it ends the process, which a correct host does not do.
constexpr yy_size_t kSmallestRestartableCapacity = 3 + 1 + 1;

std::FILE* source_for(std::size_t piece) {
    SourceScript script = run->script;
    if (piece + 1 != run->pieces.size()) script.fail_at = kNever;
    std::FILE* f = scripted_source(run->pieces[piece], script);
    run->sources.push_back(f);
    return f;
}

YY_BUFFER_STATE new_stream_buffer(std::FILE* in) {
    YY_BUFFER_STATE b = yy_create_buffer(in, run->capacity);
    b->yy_is_interactive = run->delivery == Delivery::kTerminal;
    if (run->delivery == Delivery::kPartialReads) {
        std::setvbuf(in, nullptr, _IOFBF, static_cast<std::size_t>(run->capacity));
        b->yy_is_interactive = br2nl::READ_AVAILABLE;
    }
    run->buffers.push_back(b);
    return b;
}

// Whether piece `i` comes from a stream, and whether one read per line.
bool from_stream(const Run& r, std::size_t i) {
    if (i == 0) return r.delivery <= Delivery::kPartialReads;
    return r.nexts[i - 1] != Next::kScanBytes;
}

bool line_by_line(const Run& r, std::size_t i) {
    if (r.delivery != Delivery::kTerminal) return false;
    return i == 0 || r.nexts[i - 1] == Next::kNewBuffer;
}

void start(Run& r) {
    std::string& first = r.pieces[0];
    switch (r.delivery) {
    case Delivery::kStream:
        yyin = source_for(0);
        break;
    case Delivery::kHostBuffer:
    case Delivery::kTerminal:
    case Delivery::kPartialReads:
        yy_switch_to_buffer(new_stream_buffer(source_for(0)));
        break;
    case Delivery::kScanBytes:
        r.buffers.push_back(yy_scan_bytes(first.data(), static_cast<int>(first.size())));
        break;
    case Delivery::kScanString:
        r.buffers.push_back(yy_scan_string(first.c_str()));
        break;
    case Delivery::kScanBuffer:
        first.append(2, '\0');
        r.buffers.push_back(yy_scan_buffer(first.data(), first.size()));
        if (!r.buffers.back()) std::abort();
        break;
    }
}

void scan_to_end() {
    if (yylex() != 0) std::abort();
    // At the end of input a further call finds nothing more.
    if (yylex() != 0) std::abort();
}

// yylex() creates a buffer itself when none is current.
void adopt_current(Run& r) {
    YY_BUFFER_STATE current = br2nl::yy_current_buffer;
    if (current && std::find(r.buffers.begin(), r.buffers.end(), current) == r.buffers.end())
        r.buffers.push_back(current);
}

void finish(Run& r) {
    adopt_current(r);
    for (YY_BUFFER_STATE b : r.buffers) yy_delete_buffer(b);
    yyin = nullptr;
    for (std::FILE* f : r.sources) std::fclose(f);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "filter_fuzzer: %s\n", what);
    std::abort();
}

// What a scan of the pieces before `last` writes.
std::string expected_before(const Run& r, std::size_t last) {
    std::string out;
    for (std::size_t i = 0; i < last; ++i) {
        const std::string& p = r.pieces[i];
        out += reference_br2nl(i == 0 && r.delivery == Delivery::kScanString ? p.substr(0, p.find('\0')) : p);
    }
    return out;
}

Run decode(FuzzedDataProvider& provider) {
    Run r;
    r.path = provider.ConsumeIntegralInRange(0, kBlockPaths - 1);
    r.delivery = provider.ConsumeEnum<Delivery>();
    switch (provider.ConsumeIntegralInRange(0, 3)) {
    case 0:
        r.capacity = br2nl::DEFAULT_BUFFER_SIZE;
        break;
    case 1:
        r.capacity = provider.ConsumeIntegralInRange(1, 8);
        break;  // the store grows
    case 2:
        r.capacity = provider.ConsumeIntegralInRange(9, 16383);
        break;
    default:
        r.capacity = provider.ConsumeIntegralInRange(16385, 65536);
        break;
    }
    const auto pieces = provider.ConsumeIntegralInRange<std::size_t>(1, kMaxPieces);
    for (std::size_t i = 1; i < pieces; ++i) r.nexts.push_back(provider.ConsumeEnum<Next>());
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < pieces; ++i) cuts.push_back(provider.ConsumeIntegral<std::uint32_t>());
    const auto repeat = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    r.script.steps = provider.ConsumeBytes<std::uint8_t>(provider.ConsumeIntegralInRange(0, 8));
    r.failure = provider.ConsumeEnum<Failure>();
    r.failure_at = provider.ConsumeIntegral<std::uint32_t>();

    const std::string data = provider.ConsumeRemainingBytesAsString();
    const std::size_t max_text = r.capacity < kTinyStore ? kMaxTextInATinyStore : kMaxText;
    std::string text;
    for (std::size_t i = 0; i < repeat && text.size() + data.size() <= max_text; ++i) text += data;
    std::sort(cuts.begin(), cuts.end());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        cut = text.empty() ? 0 : cut % (text.size() + 1);
        cut = std::max(cut, from);
        r.pieces.push_back(text.substr(from, cut - from));
        from = cut;
    }
    r.pieces.push_back(text.substr(from));

    const std::size_t last = r.pieces.size() - 1;
    if (r.failure == Failure::kRead && from_stream(r, last))
        r.script.fail_at = r.failure_at % (r.pieces[last].size() + 1);
    return r;
}

}  // namespace

extern "C" int yywrap() {
    if (run->next_piece == run->pieces.size()) return 1;
    const std::size_t i = run->next_piece++;
    const Next next = run->nexts[i - 1];
    adopt_current(*run);
    YY_BUFFER_STATE current = br2nl::yy_current_buffer;
    if ((next == Next::kAssignYyin || next == Next::kRestart) && !current->yy_is_our_buffer &&
        current->yy_buf_size < kSmallestRestartableCapacity)
        fail("a caller's block too small would be restarted");
    switch (next) {
    case Next::kAssignYyin:
        yyin = source_for(i);
        break;
    case Next::kRestart:
        yyrestart(source_for(i));
        break;
    case Next::kNewBuffer:
        yy_switch_to_buffer(new_stream_buffer(source_for(i)));
        break;
    case Next::kScanBytes:
        run->buffers.push_back(yy_scan_bytes(run->pieces[i].data(), static_cast<int>(run->pieces[i].size())));
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    FuzzedDataProvider provider(data, size);
    Run r = decode(provider);
    // A caller's block that a hook would restart on a stream must hold an
    // unfinished tag; a smaller one goes on in a new buffer instead.
    if (r.delivery == Delivery::kScanBuffer && r.pieces[0].size() < kSmallestRestartableCapacity) {
        for (Next& next : r.nexts) {
            if (next == Next::kScanBytes || next == Next::kNewBuffer) break;
            next = Next::kNewBuffer;
        }
    }
    run = &r;
    use_block_path(r.path);

    const std::size_t last = r.pieces.size() - 1;
    const std::string before_last = expected_before(r, last);
    const std::string expected = expected_before(r, last + 1);
    const std::size_t write_accept = r.failure == Failure::kWrite ? r.failure_at % (expected.size() + 1) : kNever;
    std::string out;
    yyout = scripted_sink(&out, write_accept);
    const char* const fatal = run_catching_fatal([] {
        start(*run);
        scan_to_end();
    });
    finish(r);

    if (r.script.fail_at != kNever) {
        // The read at the failure ends the scan; everything scanned up to it
        // is written. A block read scans every byte before the failure but
        // an unfinished token; a terminal read drops the line it was reading,
        // after the pieces of it that earlier refills took.
        const std::string delivered = r.pieces[last].substr(0, r.script.fail_at);
        const std::string most = before_last + reference_br2nl(without_tag_beginning(delivered));
        const std::string least = line_by_line(r, last)
                                      ? before_last + reference_br2nl(delivered.substr(0, delivered.rfind('\n') + 1))
                                      : most;
        if (!fatal || std::string(fatal) != "input in scanner failed") fail("no read failure reported");
        if (out.compare(0, least.size(), least) != 0 || out.size() > most.size() ||
            most.compare(0, out.size(), out) != 0)
            fail("output before the read failure differs from the reference");
    } else if (write_accept < expected.size()) {
        if (!fatal || std::string(fatal) != "output in scanner failed") fail("no write failure reported");
        if (out != expected.substr(0, write_accept)) fail("output before the write failure differs from the reference");
    } else {
        if (fatal) fail(fatal);
        if (out != expected) fail("output differs from the reference");
    }
    std::fclose(yyout);
    yyout = nullptr;
    run = nullptr;
    return 0;
}
