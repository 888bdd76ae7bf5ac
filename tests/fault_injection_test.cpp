// Every allocation the scanner makes can fail: for each scenario, the Nth
// call of yy_mem_alloc() or yy_mem_realloc() fails, for every N the
// scenario reaches. Each must end the process with its own message and
// status 2, and nothing else on standard error; a touch of the null result
// would end it with a signal (or, in the sanitizer build, a report).
//
// This program defines the three memory wrappers itself. The linker then
// never takes runtime/memory.o from the library, so the scanner's calls come
// here, and the library itself carries no test hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "br2nl.h"
#include "runtime/memory.h"
#include "testing/fatal_message.h"
#include "testing/streams.h"

namespace {

int allocation_calls = 0;  // calls of yy_mem_alloc() and yy_mem_realloc() so far
int failing_call = 0;      // the call that returns null; 0: none

bool this_call_fails() { return ++allocation_calls == failing_call; }

}  // namespace

namespace br2nl {

void* yy_mem_alloc(yy_size_t size) { return this_call_fails() ? nullptr : std::malloc(size); }

void* yy_mem_realloc(void* ptr, yy_size_t size) { return this_call_fails() ? nullptr : std::realloc(ptr, size); }

void yy_mem_free(void* ptr) { std::free(ptr); }

}  // namespace br2nl

namespace br2nl::testing {
namespace {

constexpr const char* kCreate = "out of dynamic memory in yy_create_buffer()";
constexpr const char* kGrow = "fatal error - scanner input buffer overflow";
constexpr const char* kScanBuffer = "out of dynamic memory in yy_scan_buffer()";
constexpr const char* kScanBytes = "out of dynamic memory in yy_scan_bytes()";

struct Scenario {
    const char* name;
    void (*run)();                      // ends with a scan to the end of input
    std::vector<const char*> messages;  // the message when call i + 1 fails
};

void scan_discarding_output() {
    yyout = std::tmpfile();
    while (yylex() != 0) {
    }
}

char block[] = "a<br>b\0";  // the text, its terminator and one more NUL

const Scenario kScenarios[] = {
    {"FirstBufferOfYylex",
     [] {
         yyin = file_with("a<br>b");
         scan_discarding_output();
     },
     {kCreate, kCreate}},
    {"YyrestartWithNoBuffer",
     [] {
         yyrestart(file_with("a<br>b"));
         scan_discarding_output();
     },
     {kCreate, kCreate}},
    // Capacity 1 doubles to 2, 4 and 8 to hold "<br" and read behind it.
    {"GrowingATinyHostBuffer",
     [] {
         yy_switch_to_buffer(yy_create_buffer(file_with("<br>x"), 1));
         scan_discarding_output();
     },
     {kCreate, kCreate, kGrow, kGrow, kGrow}},
    {"ScanBytes",
     [] {
         yy_scan_bytes("a<br>b", 6);
         scan_discarding_output();
     },
     {kScanBytes, kScanBuffer}},
    {"ScanString",
     [] {
         yy_scan_string("a<br>b");
         scan_discarding_output();
     },
     {kScanBytes, kScanBuffer}},
    {"ScanBuffer",
     [] {
         yy_scan_buffer(block, sizeof block);
         scan_discarding_output();
     },
     {kScanBuffer}},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class AllocationFailure : public ::testing::TestWithParam<Scenario> {};

TEST_P(AllocationFailure, EveryCallFailsWithItsMessage) {
    const Scenario& s = GetParam();
    // Without a failure the scenario makes exactly these calls, and ends
    // normally: the exit status carries the count.
    EXPECT_EXIT(
        {
            allocation_calls = 0;
            s.run();
            std::exit(allocation_calls);
        },
        ::testing::ExitedWithCode(static_cast<int>(s.messages.size())), "^$");

    for (std::size_t n = 1; n <= s.messages.size(); ++n) {
        EXPECT_EXIT(
            {
                allocation_calls = 0;
                failing_call = static_cast<int>(n);
                s.run();
            },
            ::testing::ExitedWithCode(2), only_line(s.messages[n - 1]))
            << "failing call " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AllocationFailure, ::testing::ValuesIn(kScenarios),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace br2nl::testing
