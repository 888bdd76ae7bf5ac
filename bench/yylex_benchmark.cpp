// yylex() over in-memory buffers, in bytes of input per second, for inputs
// from a few bytes to 16 MiB: the scanner alone, without reads, and with
// its output going to a stream that drops it. Beside it, br2nl_convert()
// over the same 16 MiB texts, out of place and in place, and over short
// strings, next to a memcpy() of the same bytes; and br2nl_html_convert()
// over the same texts, over the machine's own HTML (BR2NL_REAL_HTML, the
// real-html corpus of bench/make_corpus.py, reported first), and over the
// worst texts the HTML mode's bound allows; and the conversion of a wide
// Python str's code units through the cache and streamed past it, from
// 4 to 64 MiB. Every block path this processor runs is measured on its
// own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "br2nl.h"
#include "block_paths/blocks.h"
#include "block_paths/code_units.h"
#include "testing/html_examples.h"
#include "testing/html_reference.h"
#include "testing/reference.h"

// No further input after the end of a buffer.
extern "C" int yywrap() { return 1; }

namespace {

// The output stream: its bytes dropped, or kept while the output is
// checked. Unbuffered, as the filter makes its standard output when that
// is a file or a pipe: the scanner hands its output over in blocks of up
// to 128 KiB, and a stream with a smaller buffer of its own copies about
// half of each block into it (glibc fills the buffer before it writes
// whole buffers past it), a copy that the filter does not make and that
// took 5 to 17 percent of the time here.
std::string* kept_output = nullptr;

ssize_t sink_write(void*, const char* buf, size_t size) {
    if (kept_output) kept_output->append(buf, size);
    return static_cast<ssize_t>(size);
}

std::FILE* open_sink() {
    cookie_io_functions_t io{};
    io.write = sink_write;
    std::FILE* f = fopencookie(nullptr, "w", io);
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Inputs like the corpora of bench/make_corpus.py, made by pieces picked
// with a seeded std::mt19937, whose sequence the standard fixes. kUtf16
// is the tags text saved as UTF-16LE: a NUL behind every byte, and no tag.
// kRealHtml is the file BR2NL_REAL_HTML names, repeated; kOpenValues and
// kOpenNames the HTML mode's worst: a candidate every few bytes whose
// recogniser reads to the length bound; kBoundTags tags of 255, 256 and
// 257 bytes, the longest it reads to the end.
enum class Text { kTags, kPlain, kPartialTags, kRandomBytes, kUtf16, kRealHtml, kOpenValues, kOpenNames, kBoundTags };

// The real-html corpus, or empty when BR2NL_REAL_HTML names none.
const std::string& real_html() {
    static const std::string text = [] {
        const char* const path = std::getenv("BR2NL_REAL_HTML");
        if (!path) return std::string();
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    return text;
}

std::string make_text(Text kind, std::size_t size) {
    static const std::vector<std::string> kTagPieces = {" ",     " ",    " ",    "the",  "of",   "and",  "text", "line",
                                                        "<p>",   "</p>", "<b>",  "</b>", "<br>", "<br>", "<BR>", "<Br>",
                                                        "<br >", "<i>",  "</i>", "\n",   ".",    "a"};
    static const std::vector<std::string> kPlainPieces = {" ",    " ",       " ",     "the", "of", "and", "text",
                                                          "line", "scanner", "break", "\n",  ".",  "a",   "br"};
    static const std::vector<std::string> kPartialPieces = {"<",    "<b", "<br", "<B", "<BR",  "<Br", "<br>",
                                                            "<BR>", "r>", ">",   "x",  "word", " "};
    std::mt19937 rng(1);
    std::string s;
    while (s.size() < size) {
        switch (kind) {
        case Text::kTags:
            s += kTagPieces[rng() % kTagPieces.size()];
            break;
        case Text::kPlain:
            s += kPlainPieces[rng() % kPlainPieces.size()];
            break;
        case Text::kPartialTags:
            s += kPartialPieces[rng() % kPartialPieces.size()];
            break;
        case Text::kRandomBytes:
            s += static_cast<char>(rng() & 0xff);
            break;
        case Text::kUtf16:
            for (char c : kTagPieces[rng() % kTagPieces.size()]) s += {c, '\0'};
            break;
        case Text::kRealHtml:
            s += real_html();
            break;
        case Text::kOpenValues:
            s += rng() % 2 ? "<br a=\"" : "<br a=\">\" ";
            break;
        case Text::kOpenNames:
            s += "<br \"x";
            break;
        case Text::kBoundTags:
            s += br2nl::testing::html_tag_of_length(255 + rng() % 3);
            break;
        }
    }
    s.resize(size);
    return s;
}

// Scans the block, which ends in its two sentinels, to the end.
void scan(std::vector<char>& block) {
    YY_BUFFER_STATE b = yy_scan_buffer(block.data(), static_cast<yy_size_t>(block.size()));
    while (yylex() != 0) {
    }
    yy_delete_buffer(b);
}

void BM_ScanBuffer(benchmark::State& state, Text kind) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(kind, size);
    std::vector<char> block(text.begin(), text.end());
    block.insert(block.end(), 2, '\0');

    // A benchmark of wrong output measures nothing: check it once.
    std::fflush(yyout);
    std::string out;
    kept_output = &out;
    scan(block);
    std::fflush(yyout);
    kept_output = nullptr;
    if (out != br2nl::testing::reference_br2nl(text)) {
        state.SkipWithError("the output differs from the reference");
        return;
    }

    for (auto _ : state) scan(block);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// yy_scan_bytes() copies the input into a store of its own first.
void BM_ScanBytes(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(Text::kTags, size);
    for (auto _ : state) {
        YY_BUFFER_STATE b = yy_scan_bytes(text.data(), static_cast<int>(text.size()));
        while (yylex() != 0) {
        }
        yy_delete_buffer(b);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// br2nl_convert() over the text, into a block of its own or in place. In
// place, the text is put back before each conversion, outside the timing.
void BM_Convert(benchmark::State& state, Text kind, bool in_place) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(kind, size);
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(size);
    char* const to = in_place ? in.data() : out.data();
    if (std::string(to, br2nl_convert(to, in.data(), size)) != br2nl::testing::reference_br2nl(text)) {
        state.SkipWithError("the output differs from the reference");
        return;
    }
    for (auto _ : state) {
        if (in_place) {
            state.PauseTiming();
            std::memcpy(in.data(), text.data(), size);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(br2nl_convert(to, in.data(), size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// br2nl_html_convert() over the text, into a block of its own.
void BM_HtmlConvert(benchmark::State& state, Text kind) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(kind, size);
    std::vector<char> out(size);
    if (std::string(out.data(), br2nl_html_convert(out.data(), text.data(), size)) !=
        br2nl::testing::reference_html(text)) {
        state.SkipWithError("the output differs from the reference");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(br2nl_html_convert(out.data(), text.data(), size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The code-unit copier of a wide str's conversion (block_paths/code_units.h)
// over `size` bytes of units of two or four bytes, each a byte of the real
// HTML (else of the tags text), into a block of its own: through the
// cache, or streamed past it, to show where streaming starts to pay
// (STREAMED_FROM).
template <class Unit>
void BM_ConvertUnits(benchmark::State& state, br2nl::BlockPath path, bool streamed) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(real_html().empty() ? Text::kTags : Text::kRealHtml, size / sizeof(Unit));
    const std::vector<Unit> in(text.begin(), text.end());
    std::vector<Unit> out(in.size()), cached(in.size());
    const br2nl::UnitCopiers<Unit>& copiers = br2nl::yy_code_unit_copiers(path)->of_width<Unit>();
    const br2nl::UnitCopier<Unit> copy = streamed ? copiers.convert_streamed : copiers.convert;
    const Unit* const end = in.data() + in.size();
    const auto written = copy(in.data(), end, out.data()).out - out.data();
    if (copiers.convert(in.data(), end, cached.data()).out - cached.data() != written ||
        !std::equal(out.begin(), out.begin() + written, cached.begin())) {
        state.SkipWithError("the streamed output differs from the cached one");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy(in.data(), end, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One call of `copy` per iteration on `size` bytes of tagged text, into a
// block of its own.
template <void (*copy)(char* out, const char* in, std::size_t size)>
void BM_OneCall(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = make_text(Text::kTags, size);
    std::vector<char> out(size);
    benchmark::DoNotOptimize(out.data());
    for (auto _ : state) {
        copy(out.data(), text.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// BM_ConvertShort: what one call costs on a short string, to be read
// beside BM_Memcpy of the same size: the work is about a copy's.
void convert(char* out, const char* in, std::size_t size) { benchmark::DoNotOptimize(br2nl_convert(out, in, size)); }

// BM_Memcpy: the size is known only at run time, as the conversion's is, so
// the C library's memcpy() runs, not an inlined copy. At 16 MiB it is the
// bound of a conversion out of place, which reads and writes as much when
// there is no tag; at 64 MiB, what BM_ConvertUnits streams past.
void copy_bytes(char* out, const char* in, std::size_t size) { std::memcpy(out, in, size); }

// BM_MemcpyInlined/64: a memcpy() of 64 bytes whose size the compiler
// knows, which it makes a few moves in place of the call: the least a
// 64-byte string can cost, to be read beside BM_ConvertShort/<path>/64.
constexpr std::size_t kInlinedCopy = 64;
void copy_64_bytes(char* out, const char* in, std::size_t) { std::memcpy(out, in, kInlinedCopy); }

constexpr std::int64_t kSmallest = 8;
constexpr std::int64_t kLargest = 16 << 20;
const std::vector<std::int64_t> kShortStrings = {16, 64, 256};
// A wide str's storage, 4 to 64 MiB: from where text and output stay in
// the cache together to where neither does.
const std::vector<std::int64_t> kUnitSizes = {4 << 20, 8 << 20, 12 << 20, 16 << 20, 32 << 20, 64 << 20};

struct NamedText {
    const char* name;
    Text kind;
};

// The texts of both modes, in the names of the benchmarks, then the HTML
// mode's worst.
constexpr NamedText kTexts[] = {{"tags", Text::kTags},
                                {"plain", Text::kPlain},
                                {"partial_tags", Text::kPartialTags},
                                {"random_bytes", Text::kRandomBytes},
                                {"utf16", Text::kUtf16}};
constexpr NamedText kWorstHtmlTexts[] = {
    {"open_values", Text::kOpenValues}, {"open_names", Text::kOpenNames}, {"bound_tags", Text::kBoundTags}};

// BM_Convert/<path>/real_html and BM_HtmlConvert/<path>/<text> at 16 MiB
// for every path, the real HTML first and the HTML mode's worst texts
// last.
void register_html_benchmarks(bool real) {
    std::vector<NamedText> texts(std::begin(kTexts), std::end(kTexts));
    texts.insert(texts.end(), std::begin(kWorstHtmlTexts), std::end(kWorstHtmlTexts));
    for (const br2nl::BlockPathRow& row : br2nl::BLOCK_PATH_TABLE) {
        const br2nl::BlockPath path = row.path;
        if (!br2nl::yy_block_copiers(path)) continue;
        const std::string at = std::string(br2nl::yy_block_path_name(path)) + "/";
        if (real) {
            benchmark::RegisterBenchmark(("BM_Convert/" + at + "real_html").c_str(), [path](benchmark::State& state) {
                br2nl::yy_use_block_path(path);
                BM_Convert(state, Text::kRealHtml, false);
            })->Arg(kLargest);
            benchmark::RegisterBenchmark(("BM_HtmlConvert/" + at + "real_html").c_str(), [path](
                                                                                             benchmark::State& state) {
                br2nl::yy_use_block_path(path);
                BM_HtmlConvert(state, Text::kRealHtml);
            })->Arg(kLargest);
            continue;
        }
        for (const auto& text : texts)
            benchmark::RegisterBenchmark(("BM_HtmlConvert/" + at + text.name).c_str(), [path, kind = text.kind](
                                                                                           benchmark::State& state) {
                br2nl::yy_use_block_path(path);
                BM_HtmlConvert(state, kind);
            })->Arg(kLargest);
    }
}

// BM_ScanBuffer/<path>/<text>/<size> for every path and text; beside it
// BM_Convert and BM_ConvertInPlace/<path>/<text>/16777216, and
// BM_ConvertShort/<path>/<size> for the short strings; and BM_Memcpy and
// BM_MemcpyInlined.
void register_benchmarks() {
    using br2nl::BlockPath;
    const auto& texts = kTexts;
    for (const br2nl::BlockPathRow& row : br2nl::BLOCK_PATH_TABLE) {
        const BlockPath path = row.path;
        if (!br2nl::yy_block_copiers(path)) continue;
        for (const auto& text : texts) {
            const std::string name = std::string("BM_ScanBuffer/") + br2nl::yy_block_path_name(path) + "/" + text.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [path, kind = text.kind](benchmark::State& state) {
                                             br2nl::yy_use_block_path(path);
                                             BM_ScanBuffer(state, kind);
                                         })
                ->RangeMultiplier(8)
                ->Range(kSmallest, kLargest);
            for (bool in_place : {false, true}) {
                const std::string convert = std::string(in_place ? "BM_ConvertInPlace/" : "BM_Convert/") +
                                            br2nl::yy_block_path_name(path) + "/" + text.name;
                benchmark::RegisterBenchmark(convert.c_str(), [path, kind = text.kind,
                                                               in_place](benchmark::State& state) {
                    br2nl::yy_use_block_path(path);
                    BM_Convert(state, kind, in_place);
                })->Arg(kLargest);
            }
        }
        const std::string short_strings = std::string("BM_ConvertShort/") + br2nl::yy_block_path_name(path);
        benchmark::RegisterBenchmark(short_strings.c_str(), [path](benchmark::State& state) {
            br2nl::yy_use_block_path(path);
            BM_OneCall<convert>(state);
        })->ArgsProduct({kShortStrings});
    }
    for (const br2nl::BlockPathRow& row : br2nl::BLOCK_PATH_TABLE) {
        const BlockPath path = row.path;
        if (!br2nl::yy_code_unit_copiers(path)) continue;
        for (const bool streamed : {false, true}) {
            const std::string at = std::string(br2nl::yy_block_path_name(path)) + (streamed ? "/streamed" : "/cached");
            benchmark::RegisterBenchmark(("BM_ConvertUnits/" + at + "/two").c_str(), [path, streamed](
                                                                                         benchmark::State& state) {
                BM_ConvertUnits<std::uint16_t>(state, path, streamed);
            })->ArgsProduct({kUnitSizes});
            benchmark::RegisterBenchmark(("BM_ConvertUnits/" + at + "/four").c_str(), [path, streamed](
                                                                                          benchmark::State& state) {
                BM_ConvertUnits<std::uint32_t>(state, path, streamed);
            })->ArgsProduct({kUnitSizes});
        }
    }
    benchmark::RegisterBenchmark("BM_Memcpy", BM_OneCall<copy_bytes>)
        ->ArgsProduct({kShortStrings})
        ->Arg(kLargest)
        ->Arg(kUnitSizes.back());
    benchmark::RegisterBenchmark("BM_MemcpyInlined", BM_OneCall<copy_64_bytes>)->Arg(kInlinedCopy);
}

// With the widest path, which the scanner chooses by itself.
BENCHMARK(BM_ScanBytes)->RangeMultiplier(8)->Range(kSmallest, kLargest);

}  // namespace

int main(int argc, char** argv) {
    yyout = open_sink();
    if (real_html().empty())
        std::fprintf(stderr, "no real HTML: BR2NL_REAL_HTML names no file (bench/make_corpus.py writes one)\n");
    else
        register_html_benchmarks(true);
    register_benchmarks();
    register_html_benchmarks(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fclose(yyout);
    return 0;
}
