// -i and --in-place, run as users run them: each file is replaced by its
// conversion, whole, or left exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

const std::string kProgram = BR2NL_BINARY;

class InPlace : public ::testing::Test {
  protected:
    RunResult run(const std::string& args) { return run_shell("cd '" + dir_.path() + "' && \"$BR2NL\" " + args); }

    struct stat status_of(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(lstat((dir_ / name).c_str(), &st), 0) << name;
        return st;
    }

    ScratchDir dir_;
};

TEST_F(InPlace, ConvertsEachFileOnItsOwn) {
    // a ends in the start of a tag that b would finish: files are not
    // joined, and b has no tag.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a", "one<br>two<b"}, {"b", "r>three"}, {"c", "<BR>x<br>"}, {"-x", "dash<br>"}};
    for (const auto& [name, text] : files) dir_.write(name, text);
    const RunResult r = run("-i a b c -- -x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::set<std::string> names;
    for (const auto& [name, text] : files) {
        EXPECT_EQ(dir_.read(name), reference_br2nl(text)) << name;
        names.insert(name);
    }
    EXPECT_EQ(dir_.names(), names);
}

TEST_F(InPlace, KeepsTheOldFileUnderTheSuffix) {
    for (const char* option : {"-i.bak", "--in-place=.bak"}) {
        dir_.write("f", "a<br>b");
        dir_.write("f.bak", "an older backup, replaced");
        const RunResult r = run(std::string(option) + " f");
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.err, "") << option;
        EXPECT_EQ(dir_.read("f"), "a\nb") << option;
        EXPECT_EQ(dir_.read("f.bak"), "a<br>b") << option;
        EXPECT_EQ(dir_.names(), (std::set<std::string>{"f", "f.bak"})) << option;
    }
    // An empty suffix keeps no backup.
    dir_.write("f", "a<br>b");
    EXPECT_EQ(run("--in-place= f").status, 0);
    EXPECT_EQ(dir_.read("f"), "a\nb");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"f", "f.bak"}));
    // Without "=", the suffix is the next operand's business: "-i" alone
    // takes none, as with sed.
    dir_.write("g", "<br>");
    dir_.write(".bak", "<BR>");
    EXPECT_EQ(run("-i .bak g").status, 0);
    EXPECT_EQ(dir_.read("g"), "\n");
    EXPECT_EQ(dir_.read(".bak"), "\n");
}

TEST_F(InPlace, ASymbolicLinkStaysALinkToTheConvertedFile) {
    ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0700), 0);
    dir_.write("sub/target", "a<br>b");
    ASSERT_EQ(symlink("sub/target", (dir_ / "link").c_str()), 0);
    const RunResult r = run("-i.orig link");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(S_ISLNK(status_of("link").st_mode));
    EXPECT_EQ(dir_.read("sub/target"), "a\nb");
    EXPECT_EQ(dir_.read("sub/target.orig"), "a<br>b");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"link", "sub", "sub/target", "sub/target.orig"}));
}

// With a suffix it still gets its backup: FILE + SUFFIX is FILE as it was
// before this run, whatever an older backup held.
TEST_F(InPlace, AFileWithoutATagIsLeftAsItIsAndBackedUp) {
    const std::string text = "<Br> <br > <b";
    for (const char* option : {"-i", "-i.bak"}) {
        dir_.write("f", text);
        dir_.write("f.bak", "an older backup");
        const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "f").c_str(), long_ago, 0), 0);
        const struct stat before = status_of("f");
        const RunResult r = run(std::string(option) + " f");
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.err, "") << option;
        const struct stat after = status_of("f");
        EXPECT_EQ(after.st_ino, before.st_ino) << option;
        EXPECT_EQ(after.st_mtim.tv_sec, long_ago[1].tv_sec) << option;
        EXPECT_EQ(dir_.read("f"), text) << option;
        EXPECT_EQ(dir_.read("f.bak"), option == std::string("-i") ? "an older backup" : text) << option;
        EXPECT_EQ(dir_.names(), (std::set<std::string>{"f", "f.bak"})) << option;
    }
}

TEST_F(InPlace, TheNewFileKeepsTheMode) {
    dir_.write("f", "a<br>b");
    ASSERT_EQ(chmod((dir_ / "f").c_str(), 0640), 0);
    EXPECT_EQ(run("-i f").status, 0);
    EXPECT_EQ(status_of("f").st_mode & 07777, 0640u);
    EXPECT_EQ(dir_.read("f"), "a\nb");
}

// The name gets a new file; another link keeps the old one.
TEST_F(InPlace, AHardLinkKeepsTheOldContent) {
    dir_.write("f", "a<br>b");
    ASSERT_EQ(link((dir_ / "f").c_str(), (dir_ / "g").c_str()), 0);
    EXPECT_EQ(run("-i f").status, 0);
    EXPECT_EQ(dir_.read("f"), "a\nb");
    EXPECT_EQ(dir_.read("g"), "a<br>b");
    EXPECT_NE(status_of("f").st_ino, status_of("g").st_ino);
}

TEST_F(InPlace, AWriteBeyondTheFileSizeLimitLeavesTheFileWhole) {
    // 1 MB under a limit of 512 KB ("ulimit -f" counts 512-byte blocks).
    std::string big;
    while (big.size() < 1'000'000) big += "a line<br>";
    dir_.write("big", big);
    dir_.write("small", "<br>");
    const RunResult r = run_shell("cd '" + dir_.path() + "' && ulimit -f 1024 && \"$BR2NL\" -i big small");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProgram + ": big: File too large\n");
    EXPECT_TRUE(dir_.read("big") == big) << "big has changed";
    EXPECT_EQ(dir_.read("small"), "\n");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"big", "small"}));
}

TEST_F(InPlace, AFileThatCannotBeConvertedIsReportedAndTheOthersAreConverted) {
    ASSERT_EQ(mkdir((dir_ / "dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
    dir_.write("a", "<br>");
    dir_.write("b", "<BR>");
    const RunResult r = run("-i a missing dir dangling b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProgram + ": missing: No such file or directory\n" + kProgram + ": dir: not a regular file\n" +
                         kProgram + ": dangling: No such file or directory\n");
    EXPECT_EQ(dir_.read("a"), "\n");
    EXPECT_EQ(dir_.read("b"), "\n");
}

TEST_F(InPlace, StandardInputCannotBeConvertedInPlace) {
    dir_.write("f", "<br>");
    for (const char* args : {"-i", "--in-place", "-i -", "-i f -", "-i.bak -- -"}) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, kProgram + ": -i converts files in place: name each FILE, and not -\nTry '" + kProgram +
                             " --help' for more information.\n")
            << args;
        EXPECT_EQ(dir_.read("f"), "<br>") << args;
    }
}

}  // namespace
}  // namespace br2nl::testing
