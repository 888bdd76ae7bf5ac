// The filter's command line, run as users run it: FILE operands, whose
// outputs follow each other as cat(1)'s do (a tag cut between two files
// still joins), "-" for standard input, files that cannot be read, and the
// options.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "br2nl.h"
#include "testing/process.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

using namespace std::string_literals;

// The filter names itself in messages as it was started: "$BR2NL".
const std::string kProgram = BR2NL_BINARY;

// Standard input of every run. Each file below, and standard input, ends
// in the first bytes of a tag that the next one completes, whatever the
// order in the table.
const std::string kStdin = "r>standard input<b";

struct File {
    std::string contents;
    const char* error;  // what reading it fails with, or nullptr
};

const std::map<std::string, File> kFiles = {
    {"a", {"one<br>two<b", nullptr}},
    {"b", {"r>three<B", nullptr}},
    {"c", {"R>four\0<br"s, nullptr}},
    {"-x", {"r>dash<BR>x<", nullptr}},
    {"big", {std::string(10 << 20, 'a'), nullptr}},
    {"dir", {"", "Is a directory"}},
    {"missing", {"", "No such file or directory"}},
};

// The fixture directory, in which every command runs.
class CommandLine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDir>();
        for (const auto& [name, file] : kFiles) {
            if (name == "dir") {
                ASSERT_EQ(mkdir((*dir_ / name).c_str(), 0700), 0);
            } else if (!file.error) {
                dir_->write(name, file.contents);
            }
        }
    }

    static void TearDownTestSuite() { dir_.reset(); }

    // Runs `br2nl ARGS` in the fixture directory on kStdin. `wrap` puts
    // the command into a larger script: "%" stands for it.
    static RunResult run(const std::vector<std::string>& args, const std::string& wrap = "%") {
        std::string command = "\"$BR2NL\"";
        for (const std::string& arg : args) command += " '" + arg + "'";
        std::string script = wrap;
        script.replace(script.find('%'), 1, command);
        return run_shell("cd '" + dir_->path() + "' && " + script + " < \"$INPUT\"", kStdin);
    }

    static std::unique_ptr<ScratchDir> dir_;
};

std::unique_ptr<ScratchDir> CommandLine::dir_;

std::string join(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& arg : args) s += (s.empty() ? "" : " ") + arg;
    return s;
}

// What `cat ARGS | br2nl` writes, and what br2nl itself must say and
// return. Standard input is a file: a second "-" finds it at its end.
struct Expected {
    std::string out;
    std::string err;
    int status = 0;
};

Expected expected_for(const std::vector<std::string>& args) {
    std::string joined;
    Expected e;
    bool options_ended = false;
    bool stdin_read = false;
    int operands = 0;
    for (const std::string& arg : args) {
        if (arg == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        ++operands;
        if (arg == "-") {
            if (!stdin_read) joined += kStdin;
            stdin_read = true;
        } else if (const File& file = kFiles.at(arg); file.error) {
            e.err += kProgram + ": " + arg + ": " + file.error + "\n";
            e.status = 1;
        } else {
            joined += file.contents;
        }
    }
    if (operands == 0) joined = kStdin;
    e.out = reference_br2nl(joined);
    return e;
}

TEST_F(CommandLine, ConvertsTheOperandsAsCatJoinsThem) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-"},
        {"a", "b"},
        {"a", "b", "c"},
        {"a", "-", "b"},
        {"-", "a", "-"},
        {"a", "missing", "b"},
        {"a", "dir", "b"},
        {"missing", "dir"},
        {"--", "-x"},
        {"--"},
        {"a", "--", "b"},
    };
    for (const auto& args : cases) {
        const Expected e = expected_for(args);
        const RunResult r = run(args);
        EXPECT_EQ(r.out, e.out) << join(args);
        EXPECT_EQ(r.err, e.err) << join(args);
        EXPECT_EQ(r.status, e.status) << join(args);
    }
}

// A failed write ends the run with status 2, whatever else went wrong,
// early in a large file as well as at the last flush.
TEST_F(CommandLine, WriteErrorsStayFatal) {
    const std::vector<std::vector<std::string>> cases = {
        {"a", "b"},
        {"big", "a"},
        {"a", "-"},
        {"missing", "a"},
    };
    for (const auto& args : cases) {
        const RunResult r = run(args, "% > /dev/full");
        EXPECT_EQ(r.status, 2) << join(args);
        EXPECT_EQ(r.err, expected_for(args).err + "output in scanner failed\n") << join(args);
    }
}

// The filter shares its standard input, a file, with a `cat` after it: what
// the filter did not read, cat copies, so an untouched input comes out whole.
const char* const kThenCat = "{ %; status=$?; cat; exit $status; }";

TEST_F(CommandLine, HelpAndVersionAnswerOnStandardOutputAndReadNothing) {
    const std::string usage = "Usage: " + kProgram + " [OPTION]... [FILE]...\n";
    const std::string version = "br2nl "s + BR2NL_VERSION_STRING + "\n";
    struct Case {
        std::vector<std::string> args;
        std::string answer_start;
    };
    const Case cases[] = {
        {{"--help"}, usage},           {{"--version"}, version},
        {{"a", "--help", "b"}, usage}, {{"--version", "--help"}, version},
        {{"--help", "-x"}, usage},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args, kThenCat);
        EXPECT_EQ(r.status, 0) << join(c.args);
        EXPECT_EQ(r.err, "") << join(c.args);
        ASSERT_GE(r.out.size(), kStdin.size()) << join(c.args);
        const std::string answer = r.out.substr(0, r.out.size() - kStdin.size());
        EXPECT_EQ(answer.substr(0, c.answer_start.size()), c.answer_start) << join(c.args);
        EXPECT_EQ(r.out.substr(answer.size()), kStdin) << join(c.args);
    }
    // The version is all that --version says.
    EXPECT_EQ(run({"--version"}).out, version);
}

TEST_F(CommandLine, UnknownOptionsAreUsageErrorsThatReadNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* named;  // the option the first line must name
    };
    // Names that the words of the message around them do not hold, such
    // as "invalid option" or "unrecognized option".
    const Case cases[] = {
        {{"-x"}, "x"},
        {{"--frobnicate"}, "frobnicate"},
        {{"a", "-k", "b"}, "k"},
        {{"-", "--frobnicate"}, "frobnicate"},
        {{"--help=yes"}, "help"},
    };
    const std::string hint = "Try '" + kProgram + " --help' for more information.\n";
    for (const Case& c : cases) {
        const RunResult r = run(c.args, kThenCat);
        EXPECT_EQ(r.status, 2) << join(c.args);
        EXPECT_EQ(r.out, kStdin) << join(c.args);
        const std::string first_line = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first_line.substr(0, kProgram.size() + 2), kProgram + ": ") << join(c.args);
        EXPECT_NE(first_line.find(c.named, kProgram.size() + 2), std::string::npos) << join(c.args) << ": " << r.err;
        ASSERT_GE(r.err.size(), hint.size()) << join(c.args);
        EXPECT_EQ(r.err.substr(r.err.size() - hint.size()), hint) << join(c.args);
    }
}

TEST_F(CommandLine, AnswersThatCannotBeWrittenAreWriteErrors) {
    for (const char* option : {"--help", "--version"}) {
        const RunResult r = run({option}, "% > /dev/full");
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_EQ(r.err, "output in scanner failed\n") << option;
    }
}

}  // namespace
}  // namespace br2nl::testing
