// Hosts that do legal but unusual things with yyin and yyout: leave them
// null, push bytes back, read a wide character first, change the stream's
// buffering, lock it, or hand over streams of their own functions. Each
// host must get the reference output or end with the one fatal message
// br2nl(3) gives for it, in every read mode: never a crash, a hang, or
// bytes lost without a word.
//
// Every host runs in a child process of its own, with standard output in
// a file, so that a crash or a hang fails its case alone and the default
// yyout can be seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>

#include "br2nl.h"
#include "buffer/scan_state.h"
#include "testing/fatal_message.h"
#include "testing/hook.h"
#include "testing/reference.h"
#include "testing/streams.h"

namespace br2nl::testing {
namespace {

// Several refills and several of stdio's buffers long, with a tag cut at
// the end.
const std::string kText = [] {
    std::string s;
    while (s.size() < 20000) s += "one<br>two<BR>three<Br>four<b";
    return s;
}();

// Runs `host` in a child process whose standard output goes to a file, and
// expects it to exit with status 2 and the one line `fatal`, or, when
// `fatal` is null, with status 0 and nothing on standard error. Returns
// what the child wrote to standard output.
std::string run_host(const std::function<void()>& host, const char* fatal) {
    // Named after this process: ctest runs cases in processes side by side.
    const std::string path = ::testing::TempDir() + "host_streams_output_" + std::to_string(getpid());
    EXPECT_EXIT(
        {
            alarm(10);  // a host that hangs fails its case
            // Bytes of the test's own report that the fork copied along.
            __fpurge(stdout);
            const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || dup2(out, 1) < 0) std::_Exit(127);
            // The fork copied the scanner as earlier tests left it, too.
            yy_delete_buffer(yy_current_buffer);
            yyin = nullptr;
            yyout = stdout;
            host();
            std::exit(0);
        },
        ::testing::ExitedWithCode(fatal ? 2 : 0), fatal ? only_line(fatal) : "^$");
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return "(no output file)";
    std::string output = contents_of(f);
    std::fclose(f);
    std::remove(path.c_str());
    return output;
}

void scan_all() {
    while (yylex() != 0) {
    }
}

// A stream over a file that holds `bytes`, that nothing has read or
// written yet, so that it has no orientation.
std::FILE* unused_file_with(const std::string& bytes) {
    std::FILE* written = file_with(bytes);
    std::FILE* unused = fdopen(dup(fileno(written)), "r");
    std::fclose(written);
    return unused;
}

// The reading end of a closed pipe that holds `bytes`, which must fit.
std::FILE* closed_pipe_with(const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0 || write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::_Exit(127);
    close(fds[1]);
    return fdopen(fds[0], "r");
}

// The three ways a stream buffer reads, each on a stream it applies to.
struct ReadMode {
    const char* name;
    std::FILE* (*open)(const std::string& bytes);
    void (*choose)(YY_BUFFER_STATE b);
};

const ReadMode kReadModes[] = {
    {"Blocks", unused_file_with, [](YY_BUFFER_STATE) {}},
    // As from a terminal; a host may choose it for any stream.
    {"Lines", unused_file_with, [](YY_BUFFER_STATE b) { b->yy_is_interactive = READ_LINES; }},
    {"PartialReads", closed_pipe_with,
     [](YY_BUFFER_STATE b) {
         yy_set_partial_reads(b, 1);
         if (b->yy_is_interactive != READ_AVAILABLE) std::_Exit(127);
     }},
};

// What a host does to yyin before the scan, and what the scan must then
// read: null when it must end with "input in scanner failed".
struct Preparation {
    const char* name;
    void (*prepare)(std::FILE* in);
    std::string (*seen)(const std::string& text);
};

std::string as_it_is(const std::string& text) { return text; }

const Preparation kPreparations[] = {
    {"Untouched", [](std::FILE*) {}, as_it_is},
    {"Unbuffered", [](std::FILE* in) { std::setvbuf(in, nullptr, _IONBF, 0); }, as_it_is},
    {"LineBuffered", [](std::FILE* in) { std::setvbuf(in, nullptr, _IOLBF, 0); }, as_it_is},
    // Fits back into stdio's buffer, in front of the bytes still unread.
    {"OneBytePushedBackWhereItWasRead", [](std::FILE* in) { std::ungetc(std::getc(in), in); }, as_it_is},
    // Finds no room in front of stdio's buffer: glibc keeps it apart.
    {"OneBytePushedBackBeforeAnyRead", [](std::FILE* in) { std::ungetc('z', in); },
     [](const std::string& text) { return "z" + text; }},
    {"SeveralBytesPushedBack",
     [](std::FILE* in) {
         std::getc(in);
         std::getc(in);
         for (const char c : {'x', 'y', 'z'}) std::ungetc(c, in);
     },
     [](const std::string& text) { return std::string("zyx").append(text, 2); }},
    // The second byte goes back into the one-byte buffer, the 'x' in front
    // of it apart: the stream's buffer is not empty behind the 'x'.
    {"UnbufferedWithBytesPushedBack",
     [](std::FILE* in) {
         std::setvbuf(in, nullptr, _IONBF, 0);
         std::getc(in);
         std::ungetc(std::getc(in), in);
         std::ungetc('x', in);
     },
     [](const std::string& text) { return std::string("x").append(text, 1); }},
    // glibc refuses byte reads on it, and what it has converted is gone.
    {"WideOriented", [](std::FILE* in) { std::fgetwc(in); }, nullptr},
};

void PrintTo(const ReadMode& m, std::ostream* os) { *os << m.name; }
void PrintTo(const Preparation& p, std::ostream* os) { *os << p.name; }

class HostStreamsTest : public ::testing::TestWithParam<std::tuple<Preparation, ReadMode>> {};

TEST_P(HostStreamsTest, ReadsWhatTheStreamHoldsOrFailsSaying) {
    const Preparation& preparation = std::get<0>(GetParam());
    const ReadMode& mode = std::get<1>(GetParam());
    const std::string output = run_host(
        [&] {
            std::FILE* in = mode.open(kText);
            preparation.prepare(in);
            YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
            mode.choose(b);
            yy_switch_to_buffer(b);
            scan_all();
        },
        preparation.seen ? nullptr : "input in scanner failed");
    if (preparation.seen) {
        EXPECT_TRUE(output == reference_br2nl(preparation.seen(kText))) << "the output differs";
    }
}

std::string preparation_and_mode(const ::testing::TestParamInfo<std::tuple<Preparation, ReadMode>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(PreparationsAndModes, HostStreamsTest,
                         ::testing::Combine(::testing::ValuesIn(kPreparations), ::testing::ValuesIn(kReadModes)),
                         preparation_and_mode);

// Reads from a string through the host's own function, a few bytes a call.
ssize_t read_from_string(void* cookie, char* buf, size_t size) {
    auto* rest = static_cast<std::string*>(cookie);
    const std::size_t n = std::min({size, rest->size(), std::size_t{7}});
    rest->copy(buf, n);
    rest->erase(0, n);
    return static_cast<ssize_t>(n);
}

void scan_string(const char* text) {
    YY_BUFFER_STATE b = yy_scan_string(text);
    scan_all();
    yy_delete_buffer(b);
}

struct OtherHost {
    const char* name;
    std::function<void()> host;
    std::string output;  // on standard output
    const char* fatal;   // null: the host ends well
};

const OtherHost kOtherHosts[] = {
    {"YyoutNullBetweenScans",
     [] {
         scan_string("a<br>");
         yyout = nullptr;  // standard output again
         scan_string("b<BR>");
     },
     "a\nb\n", nullptr},
    {"YyoutNullFromTheEndOfInputHook",
     [] {
         std::FILE* second = file_with("c<br>d");
         ScopedWrapHook hook([second] {
             if (yyin == second) return 1;
             yyout = nullptr;
             yyin = second;
             return 0;
         });
         yyrestart(file_with("a<br>b"));
         scan_all();
     },
     "a\nbc\nd", nullptr},
    {"YyinNullAtTheFirstScan",
     [] {
         // Standard input, as yylex() makes it.
         std::FILE* f = file_with("a<br>b");
         if (dup2(fileno(f), 0) < 0) std::_Exit(127);
         scan_all();
     },
     "a\nb", nullptr},
    {"YyinNullBetweenScans",
     [] {
         yyrestart(file_with("a<br>b"));
         scan_all();
         yyin = nullptr;  // the refill finds no stream to read: no input
         scan_all();
     },
     "a\nb", nullptr},
    {"MemoryStream",
     [] {
         static char text[] = "a<br>b<BR>c";
         yyrestart(fmemopen(text, sizeof text - 1, "r"));
         scan_all();
     },
     "a\nb\nc", nullptr},
    {"StreamOfTheHostsOwnFunctions",
     [] {
         std::string rest = kText;
         cookie_io_functions_t io{};
         io.read = read_from_string;
         std::FILE* in = fopencookie(&rest, "r", io);
         yyrestart(in);
         scan_all();
         std::fclose(in);
     },
     reference_br2nl(kText), nullptr},
    {"YyinLockedByTheScanningThread",
     [] {
         std::FILE* in = closed_pipe_with(kText);
         flockfile(in);
         YY_BUFFER_STATE b = yy_create_buffer(in, DEFAULT_BUFFER_SIZE);
         yy_set_partial_reads(b, 1);
         yy_switch_to_buffer(b);
         scan_all();
         funlockfile(in);
     },
     reference_br2nl(kText), nullptr},
    {"YyoutUnbuffered",
     [] {
         std::setvbuf(stdout, nullptr, _IONBF, 0);
         yyrestart(file_with(kText));
         scan_all();
     },
     reference_br2nl(kText), nullptr},
    {"YyoutLineBuffered",
     [] {
         std::setvbuf(stdout, nullptr, _IOLBF, 0);
         yyrestart(file_with(kText));
         scan_all();
     },
     reference_br2nl(kText), nullptr},
    {"YyoutWideOriented",
     [] {
         yyout = fdopen(dup(1), "w");
         std::fwide(yyout, 1);
         scan_string("a<br>b");
     },
     "", "output in scanner failed"},
};

void PrintTo(const OtherHost& h, std::ostream* os) { *os << h.name; }

class OtherHostsTest : public ::testing::TestWithParam<OtherHost> {};

TEST_P(OtherHostsTest, GetsTheOutputOrFailsSaying) {
    EXPECT_TRUE(run_host(GetParam().host, GetParam().fatal) == GetParam().output) << "the output differs";
}

INSTANTIATE_TEST_SUITE_P(Hosts, OtherHostsTest, ::testing::ValuesIn(kOtherHosts),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace br2nl::testing
