// Every system call that -i makes to create, fill, sync, give the mode to,
// back up and install the new file can fail: the n-th of them fails, for
// every n the conversion reaches, as in SQLite's I/O error loops. After
// each failure the file must be whole, nothing else may be left in its
// directory, a message must name the file, and the status must be 1.
//
// The calls go through br2nl::file_calls, which this test points at
// wrappers that count them. The filter runs in this process.
#include <getopt.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "filter/file_calls.h"
#include "filter/filter.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

const FileCalls kSystemCalls = file_calls;

int calls = 0;         // calls through the table so far
int failing_call = 0;  // the call that fails; 0: none
const char* failed;    // the name of the call that failed
int failed_with;       // and the errno it gave

// Counts a call of `name`; true, with errno `error`, when it must fail.
bool fails(const char* name, int error) {
    if (++calls != failing_call) return false;
    failed = name;
    failed_with = errno = error;
    return true;
}

const FileCalls kCountingCalls = {
    [](char* name_template) { return fails("create", EACCES) ? -1 : kSystemCalls.create_unique(name_template); },
    [](int fd, const void* bytes, std::size_t count) -> ssize_t {
        return fails("write", ENOSPC) ? -1 : kSystemCalls.write(fd, bytes, count);
    },
    [](int fd) { return fails("fsync", EIO) ? -1 : kSystemCalls.fsync(fd); },
    [](int fd, mode_t mode) { return fails("fchmod", EPERM) ? -1 : kSystemCalls.fchmod(fd, mode); },
    [](const char* from, const char* to) { return fails("link", EMLINK) ? -1 : kSystemCalls.link(from, to); },
    [](const char* from, const char* to) { return fails("rename", EXDEV) ? -1 : kSystemCalls.rename(from, to); },
};

struct FilterRun {
    int status;
    std::string err;
};

FilterRun run_filter_on(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    optind = 0;  // getopt_long() starts afresh
    calls = 0;
    ::testing::internal::CaptureStderr();
    const int status = run_filter(static_cast<int>(args.size()), argv.data());
    return {status, ::testing::internal::GetCapturedStderr()};
}

class InPlaceFaults : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { file_calls = kCountingCalls; }
    void TearDown() override { file_calls = kSystemCalls; }
};

TEST_P(InPlaceFaults, EveryCallFailsAndLeavesTheFileWhole) {
    const std::string option = GetParam();
    // More than two reads, so that the new file takes several writes.
    std::string text;
    while (text.size() < 300'000) text += "some text<br>";
    ScratchDir dir;
    const std::string path = dir / "f";
    const std::set<std::string> converted_names =
        option == "-i" ? std::set<std::string>{"f"} : std::set<std::string>{"f", "f.bak"};

    // Without a failure: the number of calls, every one of them a kind of
    // call the loop below must see fail.
    dir.write("f", text);
    failing_call = 0;
    const FilterRun clean = run_filter_on({"br2nl", option, path});
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(dir.read("f"), reference_br2nl(text));
    ASSERT_EQ(dir.names(), converted_names);
    const int call_count = calls;

    std::set<std::string> kinds_failed;
    for (failing_call = 1; failing_call <= call_count; ++failing_call) {
        dir.write("f", text);
        std::remove((dir / "f.bak").c_str());
        const FilterRun r = run_filter_on({"br2nl", option, path});
        kinds_failed.insert(failed);
        const std::string at = "failing call " + std::to_string(failing_call) + ", " + failed;
        EXPECT_EQ(r.status, 1) << at;
        EXPECT_EQ(r.err, "br2nl: " + path + ": " + std::strerror(failed_with) + "\n") << at;
        EXPECT_TRUE(dir.read("f") == text) << at << ": the file has changed";
        EXPECT_EQ(dir.names(), std::set<std::string>{"f"}) << at;
    }
    std::set<std::string> expected_kinds = {"create", "write", "fsync", "fchmod", "rename"};
    if (option != "-i") expected_kinds.insert("link");
    EXPECT_EQ(kinds_failed, expected_kinds);
}

INSTANTIATE_TEST_SUITE_P(Options, InPlaceFaults, ::testing::Values("-i", "-i.bak"),
                         [](const auto& param_info) { return std::string(param_info.index == 0 ? "NoBackup" : "Backup"); });

}  // namespace
}  // namespace br2nl::testing
