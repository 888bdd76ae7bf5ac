// The filter as users run it: exit statuses, messages, and what it does
// when its input or its output fails.
#include <gtest/gtest.h>

#include <string>

#include "testing/process.h"
#include "testing/reference.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

const std::string kSample = "<p>one<br>two<BR>three<Br>\0four<br"s;

TEST(Filter, CopiesAFileAndAPipe) {
    for (const char* script : {"\"$BR2NL\" < \"$INPUT\"", "cat \"$INPUT\" | \"$BR2NL\""}) {
        const RunResult r = run_shell(script, kSample);
        EXPECT_EQ(r.status, 0) << script;
        EXPECT_EQ(r.out, reference_br2nl(kSample)) << script;
        EXPECT_EQ(r.err, "") << script;
    }
}

TEST(Filter, EmptyInputWritesNothing) {
    const RunResult r = run_shell("\"$BR2NL\" < \"$INPUT\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A lone "-" is standard input as the only input, the scanner's to read,
// not a FILE operand reported by name with status 1.
TEST(Filter, UnreadableInputExits2WithOneLine) {
    for (const char* script : {"\"$BR2NL\" < /", "\"$BR2NL\" <&-", "\"$BR2NL\" - < /", "\"$BR2NL\" - <&-"}) {
        const RunResult r = run_shell(script);
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_EQ(r.err, "input in scanner failed\n") << script;
    }
}

// Sizes that fail on the last flush, on the first full stdio buffer, and
// during the scan, long before the input ends.
TEST(Filter, FailedWritesExit2WithOneLine) {
    for (const char* target : {"> /dev/full", ">&-"}) {
        for (const std::size_t size : {1u, 8192u, 10u << 20}) {
            const std::string script =
                "head -c " + std::to_string(size) + " /dev/zero | tr '\\0' 'a' | \"$BR2NL\" " + target;
            const RunResult r = run_shell(script);
            EXPECT_EQ(r.status, 2) << script;
            EXPECT_EQ(r.err, "output in scanner failed\n") << script;
        }
    }
}

TEST(Filter, FailedWritesEndAnEndlessInput) {
    // timeout's 124 would mean the filter never noticed.
    const RunResult r = run_shell("yes '<br>' | timeout 60 \"$BR2NL\" > /dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "output in scanner failed\n");
}

TEST(Filter, ClosedOutputIsNoErrorWhenNothingIsWritten) {
    const RunResult r = run_shell("\"$BR2NL\" < \"$INPUT\" >&-");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(Filter, StopsWhenTheReaderGoesAway) {
    // `yes` never ends: the pipeline finishes only if the filter does.
    const RunResult r = run_shell("timeout 60 sh -c 'yes \"a<br>\" | \"$BR2NL\" | head -c 1'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a");
}

TEST(Filter, AReaderThatGoesAwayIsAnErrorWhenSigpipeIsIgnored) {
    // With SIGPIPE ignored a write to a pipe nobody reads fails with EPIPE
    // instead of killing the filter; it must not end as if all went well.
    const RunResult r = run_shell(
        "trap '' PIPE; yes 'a<br>' 2>/dev/null | { timeout 60 \"$BR2NL\"; echo \"status $?\" >&2; } | head -c 1");
    EXPECT_EQ(r.out, "a");
    EXPECT_EQ(r.err, "output in scanner failed\nstatus 2\n");
}

}  // namespace
}  // namespace br2nl::testing
