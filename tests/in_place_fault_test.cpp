// Every system call that -i makes to find the file, create, guard, fill,
// sync and install the new file, back the old one up and catch signals can
// fail: the n-th of them fails, for every n the conversion reaches, as in
// SQLite's I/O error loops. After each failure the file must be whole, its
// directory as it was (an older backup included), a message must name the
// file, or the backup when the call was the backup's, and the status must
// be 1.
//
// The same table lets a test swap the file's directory for a link to
// another between any two calls, as an attacker who owns a directory on
// the path could: the conversion must stay in the directory it opened.
//
// The calls go through br2nl::file_calls, which these tests point at
// wrappers that count them. The filter runs in this process.
#include <fcntl.h>
#include <getopt.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

int calls = 0;                    // calls through the table so far
int failing_call = 0;             // the call that fails; 0: none
const char* failed;               // the name of the call that failed
int failed_with;                  // and the errno it gave
bool failed_on_backup;            // whether it was a step of making the backup
void (*before_call)() = nullptr;  // run before each call, when set

bool is_backup(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".bak") == 0;
}

// Counts a call of `name`; true, with errno `error`, when it must fail.
// `on_backup` says whether the call is one of the backup's.
bool fails(const char* name, int error, bool on_backup = false) {
    if (before_call) before_call();
    if (++calls != failing_call) return false;
    failed = name;
    failed_on_backup = on_backup;
    failed_with = errno = error;
    return true;
}

// Each call fails with an error that the conversion may not pass over:
// not EPERM for fchown() (the owner is then kept as far as permitted), not
// ENOENT for fstatat() (no backup yet), not ENODATA for fremovexattr() (no
// access control list to remove).
const FileCalls kCountingCalls = {
    [](int dir, const char* name, int flags, mode_t mode) {
        return fails("openat", EACCES) ? -1 : kSystemCalls.openat(dir, name, flags, mode);
    },
    [](int dir, const char* name, struct stat* status, int flags) {
        return fails("fstatat", EACCES, is_backup(name)) ? -1 : kSystemCalls.fstatat(dir, name, status, flags);
    },
    [](int fd, struct stat* status) { return fails("fstat", EIO) ? -1 : kSystemCalls.fstat(fd, status); },
    [](int dir, const char* name, char* target, std::size_t size) -> ssize_t {
        return fails("readlinkat", EIO) ? -1 : kSystemCalls.readlinkat(dir, name, target, size);
    },
    [](int fd, const void* bytes, std::size_t count) -> ssize_t {
        return fails("write", ENOSPC) ? -1 : kSystemCalls.write(fd, bytes, count);
    },
    [](int fd) {
        // The descriptor is closed whatever close() returns.
        const int result = kSystemCalls.close(fd);
        return fails("close", EIO) ? -1 : result;
    },
    [](int fd) { return fails("fsync", EIO) ? -1 : kSystemCalls.fsync(fd); },
    [](int fd, uid_t owner, gid_t group) { return fails("fchown", EIO) ? -1 : kSystemCalls.fchown(fd, owner, group); },
    [](int fd, mode_t mode) { return fails("fchmod", EPERM) ? -1 : kSystemCalls.fchmod(fd, mode); },
    [](int fd, char* names, std::size_t size) -> ssize_t {
        return fails("flistxattr", EIO) ? -1 : kSystemCalls.flistxattr(fd, names, size);
    },
    [](int fd, const char* name, void* value, std::size_t size) -> ssize_t {
        return fails("fgetxattr", EIO) ? -1 : kSystemCalls.fgetxattr(fd, name, value, size);
    },
    [](int fd, const char* name, const void* value, std::size_t size, int flags) {
        return fails("fsetxattr", ENOSPC) ? -1 : kSystemCalls.fsetxattr(fd, name, value, size, flags);
    },
    [](int fd, const char* name) { return fails("fremovexattr", EIO) ? -1 : kSystemCalls.fremovexattr(fd, name); },
    [](int from_dir, const char* from, int to_dir, const char* to, int flags) {
        // Only the backup is made by a link.
        return fails("linkat", EMLINK, true) ? -1 : kSystemCalls.linkat(from_dir, from, to_dir, to, flags);
    },
    [](int from_dir, const char* from, int to_dir, const char* to) {
        return fails("renameat", EXDEV, is_backup(to)) ? -1 : kSystemCalls.renameat(from_dir, from, to_dir, to);
    },
    [](int dir, const char* name, int flags) {
        return fails("unlinkat", EBUSY) ? -1 : kSystemCalls.unlinkat(dir, name, flags);
    },
    [](int signal, const struct sigaction* action, struct sigaction* old) {
        return fails("sigaction", EINVAL) ? -1 : kSystemCalls.sigaction(signal, action, old);
    },
    [](int how, const sigset_t* set, sigset_t* old) {
        return fails("sigprocmask", EINVAL) ? -1 : kSystemCalls.sigprocmask(how, set, old);
    },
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

class CountedCalls {
  public:
    CountedCalls() { file_calls = kCountingCalls; }
    ~CountedCalls() {
        file_calls = kSystemCalls;
        failing_call = 0;
        before_call = nullptr;
    }
};

struct FaultCase {
    const char* label;
    const char* option;
    bool through_link;  // the operand is a symbolic link to the file
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.label; }

class InPlaceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InPlaceFaults, EveryCallFailsAndLeavesTheDirectoryAsItWas) {
    const FaultCase& c = GetParam();
    const bool backup = std::strcmp(c.option, "-i") != 0;
    // More than two reads, so that the new file takes several writes.
    std::string text;
    while (text.size() < 300'000) text += "some text<br>";
    ScratchDir dir;
    const std::string path = dir / "f";
    const std::string operand = c.through_link ? dir / "link" : path;
    if (c.through_link) {
        ASSERT_EQ(symlink("f", operand.c_str()), 0);
    }
    const std::string old_backup = "an older backup";
    // An attribute, so that the attribute calls are made; no access control
    // list, so that the new file's inherited one is removed.
    const auto set_up = [&] {
        dir.write("f", text);
        ASSERT_EQ(setxattr(path.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
        if (backup) dir.write("f.bak", old_backup);
    };
    std::set<std::string> names = {"f"};
    if (backup) names.insert("f.bak");
    if (c.through_link) names.insert("link");
    CountedCalls counted;

    // Without a failure: the number of calls, every one of them a kind of
    // call the loop below must see fail.
    set_up();
    const FilterRun clean = run_filter_on({"br2nl", c.option, operand});
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(dir.read("f"), reference_br2nl(text));
    if (backup) {
        ASSERT_EQ(dir.read("f.bak"), text);
    }
    ASSERT_EQ(dir.names(), names);
    const int call_count = calls;

    std::set<std::string> kinds_failed;
    for (failing_call = 1; failing_call <= call_count; ++failing_call) {
        set_up();
        const FilterRun r = run_filter_on({"br2nl", c.option, operand});
        kinds_failed.insert(failed);
        const std::string at = "failing call " + std::to_string(failing_call) + ", " + failed;
        const std::string named = failed_on_backup ? path + ".bak" : operand;
        EXPECT_EQ(r.status, 1) << at;
        EXPECT_EQ(r.err, "br2nl: " + named + ": " + std::strerror(failed_with) + "\n") << at;
        EXPECT_TRUE(dir.read("f") == text) << at << ": the file has changed";
        if (backup) {
            EXPECT_EQ(dir.read("f.bak"), old_backup) << at;
        }
        EXPECT_EQ(dir.names(), names) << at;
    }
    std::set<std::string> expected_kinds = {"openat",    "fstatat",      "fstat",    "write",      "close",
                                            "fsync",     "fchown",       "fchmod",   "flistxattr", "fgetxattr",
                                            "fsetxattr", "fremovexattr", "renameat", "sigaction",  "sigprocmask"};
    if (backup) expected_kinds.insert("linkat");
    if (c.through_link) expected_kinds.insert("readlinkat");
    EXPECT_EQ(kinds_failed, expected_kinds);
}

INSTANTIATE_TEST_SUITE_P(Options, InPlaceFaults,
                         ::testing::Values(FaultCase{"NoBackup", "-i", false}, FaultCase{"Backup", "-i.bak", false},
                                           FaultCase{"BackupThroughALink", "-i.bak", true}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// The table the filter starts with must reach the system: the loops above
// replace it, and so would never see an entry that does nothing. Each
// entry, given a descriptor that is not open (or a request that is not
// one), must say so as the system does.
TEST(SystemCalls, EachEntryReachesTheSystem) {
    struct Entry {
        const char* name;
        int (*call)();
        int error;
    };
    // Where the calls would put what they found.
    static struct stat status;
    static char bytes[1];
    static sigset_t no_signals;
    const Entry entries[] = {
        {"openat", [] { return kSystemCalls.openat(-1, "x", O_RDONLY, 0); }, EBADF},
        {"fstatat", [] { return kSystemCalls.fstatat(-1, "x", &status, 0); }, EBADF},
        {"fstat", [] { return kSystemCalls.fstat(-1, &status); }, EBADF},
        {"readlinkat", [] { return static_cast<int>(kSystemCalls.readlinkat(-1, "x", bytes, 1)); }, EBADF},
        {"write", [] { return static_cast<int>(kSystemCalls.write(-1, "x", 1)); }, EBADF},
        {"close", [] { return kSystemCalls.close(-1); }, EBADF},
        {"fsync", [] { return kSystemCalls.fsync(-1); }, EBADF},
        {"fchown", [] { return kSystemCalls.fchown(-1, 0, 0); }, EBADF},
        {"fchmod", [] { return kSystemCalls.fchmod(-1, 0600); }, EBADF},
        {"flistxattr", [] { return static_cast<int>(kSystemCalls.flistxattr(-1, bytes, 1)); }, EBADF},
        {"fgetxattr", [] { return static_cast<int>(kSystemCalls.fgetxattr(-1, "user.x", bytes, 1)); }, EBADF},
        {"fsetxattr", [] { return kSystemCalls.fsetxattr(-1, "user.x", "x", 1, 0); }, EBADF},
        {"fremovexattr", [] { return kSystemCalls.fremovexattr(-1, "user.x"); }, EBADF},
        {"linkat", [] { return kSystemCalls.linkat(-1, "x", -1, "y", 0); }, EBADF},
        {"renameat", [] { return kSystemCalls.renameat(-1, "x", -1, "y"); }, EBADF},
        {"unlinkat", [] { return kSystemCalls.unlinkat(-1, "x", 0); }, EBADF},
        {"sigaction", [] { return kSystemCalls.sigaction(0, nullptr, nullptr); }, EINVAL},
        {"sigprocmask", [] { return kSystemCalls.sigprocmask(-1, &no_signals, nullptr); }, EINVAL},
    };
    for (const Entry& entry : entries) {
        errno = 0;
        EXPECT_EQ(entry.call(), -1) << entry.name;
        EXPECT_EQ(errno, entry.error) << entry.name;
    }
}

// The directory that holds the file, swapped before one call for a link to
// another directory: `d` becomes `d.moved`, and `d` a link to `elsewhere`.
std::string swapped;   // the directory to swap
std::string moved_to;  // its name after the swap
std::string link_to;   // what the link in its place leads to
int swap_at = 0;       // the call before which it is swapped
bool swapped_open;     // whether the filter had it, or the file, open then

// Whether this process holds a descriptor of `path`.
bool holds_open(const std::string& path) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    }
    return false;
}

void swap_directory() {
    if (calls + 1 != swap_at) return;
    swapped_open = holds_open(swapped) || holds_open(swapped + "/f");
    ASSERT_EQ(rename(swapped.c_str(), moved_to.c_str()), 0);
    ASSERT_EQ(symlink(link_to.c_str(), swapped.c_str()), 0);
}

TEST(InPlaceSwap, ADirectorySwappedBetweenAnyTwoCallsIsNotFollowed) {
    ScratchDir dir;
    swapped = std::filesystem::canonical(dir.path()).string() + "/atk/d";
    moved_to = swapped + ".moved";
    link_to = "../elsewhere";
    const std::string attacker_text = "the attacker's<br>";
    const std::string victim_text = "root's text<br>";
    const auto set_up = [&] {
        std::filesystem::remove_all(dir / "atk");
        std::filesystem::remove_all(dir / "elsewhere");
        ASSERT_TRUE(std::filesystem::create_directories(swapped));
        ASSERT_TRUE(std::filesystem::create_directories(dir / "elsewhere"));
        dir.write("atk/d/f", attacker_text);
        dir.write("elsewhere/f", victim_text);
    };
    CountedCalls counted;
    before_call = swap_directory;

    set_up();
    swap_at = 0;
    ASSERT_EQ(run_filter_on({"br2nl", "-i.bak", swapped + "/f"}).status, 0);
    const int call_count = calls;
    int attacks = 0;
    for (swap_at = 1; swap_at <= call_count; ++swap_at) {
        set_up();
        swapped_open = false;
        const FilterRun r = run_filter_on({"br2nl", "-i.bak", swapped + "/f"});
        // Before the filter opens `d`, it is a link when looked up, and is
        // followed as any link is: no attack.
        if (!swapped_open) continue;
        ++attacks;
        const std::string at = "swapped before call " + std::to_string(swap_at);
        EXPECT_EQ(r.status, 0) << at << ": " << r.err;
        EXPECT_EQ(dir.read("elsewhere/f"), victim_text) << at;
        EXPECT_EQ(dir.read("atk/d.moved/f"), reference_br2nl(attacker_text)) << at;
        EXPECT_EQ(dir.read("atk/d.moved/f.bak"), attacker_text) << at;
        EXPECT_EQ(dir.names(), (std::set<std::string>{"atk", "atk/d", "atk/d.moved", "atk/d.moved/f",
                                                      "atk/d.moved/f.bak", "elsewhere", "elsewhere/f"}))
            << at;
    }
    // Every call from the first look at the file on.
    EXPECT_GT(attacks, call_count / 2);
}

}  // namespace
}  // namespace br2nl::testing
