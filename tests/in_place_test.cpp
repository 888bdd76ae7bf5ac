// -i and --in-place, run as users run them: each file is replaced by its
// conversion, whole, or left exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

// Expected messages start with this path, so the BR2NL variable that the shell expands must hold
// the same one: messages are compared whole.
const std::string kProgram = BR2NL_BINARY;

class InPlace : public ::testing::Test {
  protected:
    // Works from inside the scratch directory, so operands and the names in messages stay bare.
    // The shell splits args into words, so a test can pass several options and files in one
    // string.
    RunResult run(const std::string& args) { return run_shell("cd '" + dir_.path() + "' && \"$BR2NL\" " + args); }

    // Uses lstat(), which does not follow a symbolic link: a link reports its own type and not its
    // target's.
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
    // The "--" ends the options, so that -x is taken as a file name.
    const RunResult r = run("-i a b c -- -x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::set<std::string> names;
    for (const auto& [name, text] : files) {
        EXPECT_EQ(dir_.read(name), reference_br2nl(text)) << name;
        names.insert(name);
    }
    // The directory must hold the four names and nothing else, so a leftover temporary file fails
    // the test.
    EXPECT_EQ(dir_.names(), names);
}

TEST_F(InPlace, KeepsTheOldFileUnderTheSuffix) {
    for (const char* option : {"-i.bak", "--in-place=.bak"}) {
        // Both files are written anew in each pass, because the pass before left f converted and
        // f.bak replaced.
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
    // f.bak is still the one left by the loop above.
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
    // The backup stands beside the file the link leads to and takes its name from there: there is
    // no link.orig.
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
    // The mask drops the file type bits and keeps the permissions with the set-ID and sticky bits.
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
    // Crossing the limit raises SIGXFSZ, which by default kills the process. Status 1 and the
    // message need the filter to outlive the signal and see the write fail; small is then still
    // converted.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProgram + ": big: File too large\n");
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of text.
    EXPECT_TRUE(dir_.read("big") == big) << "big has changed";
    EXPECT_EQ(dir_.read("small"), "\n");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"big", "small"}));
}

// A FIFO is refused at once, not opened to wait for a writer; the
// timeout only ends a filter that hangs.
TEST_F(InPlace, AFileThatCannotBeConvertedIsReportedAndTheOthersAreConverted) {
    ASSERT_EQ(mkdir((dir_ / "dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    dir_.write("a", "<br>");
    dir_.write("b", "<BR>");
    dir_.write("file", "<br>");
    const RunResult r = run_shell("cd '" + dir_.path() +
                                  "' && timeout 10 \"$BR2NL\" -i a missing '' dir dangling fifo /dev/null file/ b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProgram + ": missing: No such file or directory\n" + kProgram +
                         ": : No such file or directory\n" + kProgram + ": dir: not a regular file\n" + kProgram +
                         ": dangling: No such file or directory\n" + kProgram + ": fifo: not a regular file\n" +
                         kProgram + ": /dev/null: not a regular file\n" + kProgram + ": file/: Not a directory\n");
    EXPECT_EQ(dir_.read("a"), "\n");
    EXPECT_EQ(dir_.read("b"), "\n");
    EXPECT_EQ(dir_.read("file"), "<br>");
}

// A backup that cannot be made is named, not the file, which stays as it
// was, and so does the directory.
TEST_F(InPlace, ABackupThatCannotBeMadeIsNamed) {
    struct Case {
        const char* option;
        const char* in_the_way;  // a directory where the backup would go
        const char* message;
    };
    for (const Case& c :
         {Case{"-i/x", nullptr, ": f/x: Not a directory\n"}, Case{"-i.bak", "f.bak", ": f.bak: Is a directory\n"}}) {
        dir_.write("f", "a<br>b");
        if (c.in_the_way) {
            ASSERT_EQ(mkdir((dir_ / c.in_the_way).c_str(), 0700), 0);
        }
        const std::set<std::string> names = dir_.names();
        const RunResult r = run(std::string(c.option) + " f");
        EXPECT_EQ(r.status, 1) << c.option;
        EXPECT_EQ(r.err, kProgram + c.message) << c.option;
        EXPECT_EQ(dir_.read("f"), "a<br>b") << c.option;
        EXPECT_EQ(dir_.names(), names) << c.option;
    }
}

// The backup's name is already another link of the file: it keeps the old
// content as it is, and no second name is left behind.
TEST_F(InPlace, ABackupThatIsALinkOfTheFileStaysIt) {
    dir_.write("f", "a<br>b");
    ASSERT_EQ(link((dir_ / "f").c_str(), (dir_ / "f.bak").c_str()), 0);
    const RunResult r = run("-i.bak f");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.read("f"), "a\nb");
    EXPECT_EQ(dir_.read("f.bak"), "a<br>b");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"f", "f.bak"}));
}

// The new file goes into the file's own directory, whatever the
// directories above it allow.
TEST_F(InPlace, OnlyTheFilesOwnDirectoryNeedBeWritable) {
    ASSERT_EQ(mkdir((dir_ / "p").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ / "p/sub").c_str(), 0755), 0);
    dir_.write("p/sub/f", "a<br>b");
    // Root may write anywhere, but not into an immutable directory.
    const bool as_root = geteuid() == 0;
    const std::string lock = as_root ? "chattr +i p" : "chmod 555 p";
    const std::string unlock = as_root ? "chattr -i p" : "chmod 755 p";
    if (run_shell("cd '" + dir_.path() + "' && " + lock).status != 0) GTEST_SKIP() << "cannot " << lock;
    const RunResult r = run("-i p/sub/f");
    EXPECT_EQ(run_shell("cd '" + dir_.path() + "' && " + unlock).status, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.read("p/sub/f"), "a\nb");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"p", "p/sub", "p/sub/f"}));
}

// From a directory whose path is far longer than PATH_MAX, through a
// relative path as long: no step may need the whole path at once.
TEST_F(InPlace, APathLongerThanPathMaxIsConverted) {
    const std::string component(99, 'd');
    std::string path;
    int dir = open(dir_.path().c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    while (path.size() < 6000) {
        ASSERT_EQ(mkdirat(dir, component.c_str(), 0700), 0);
        const int inner = openat(dir, component.c_str(), O_PATH | O_DIRECTORY);
        close(dir);
        ASSERT_GE(dir = inner, 0);
        path += component + "/";
    }
    const int out = openat(dir, "f", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(out, "a<br>b", 6), 6);
    close(out);
    const RunResult r = run("-i.bak " + path + "f");
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 200);
    const auto read_at = [dir](const char* name) {
        char bytes[16] = {};
        const int in = openat(dir, name, O_RDONLY);
        const ssize_t n = in < 0 ? 0 : read(in, bytes, sizeof bytes);
        if (in >= 0) close(in);
        return std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    EXPECT_EQ(read_at("f"), "a\nb");
    EXPECT_EQ(read_at("f.bak"), "a<br>b");
    close(dir);
    // The scratch directory's own removal takes whole paths.
    EXPECT_EQ(run_shell("cd '" + dir_.path() + "' && rm -rf " + component).status, 0);
}

// Starts `br2nl -i path` in `dir`, its messages discarded.
pid_t start_in_place(const std::string& dir, const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stderr)) _exit(127);
        execl(kProgram.c_str(), "br2nl", "-i", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Whether `dir` holds a file whose name begins with "br2nl", as the new
// file's does.
bool holds_a_new_file(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("br2nl", 0) == 0) return true;
    return false;
}

// Whether the process `pid` has `path` open.
bool has_open(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

// Polls `ready` until it holds or the process `pid` has ended; returns
// whether it held while the process ran.
template <typename Ready>
bool wait_while_running(pid_t pid, Ready ready) {
    for (;;) {
        if (ready()) return true;
        if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
        usleep(200);
    }
}

std::string large_text() {
    std::string text;
    while (text.size() < 64'000'000) text += "a line of a large file<br>";
    return text;
}

// A signal that ends the filter while it writes the new file removes that
// file: only the old one is left, whole.
TEST_F(InPlace, ASignalLeavesOnlyTheFile) {
    const std::string text = large_text();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        dir_.write("big", text);
        const pid_t pid = start_in_place(dir_.path(), "big");
        const bool caught_writing = wait_while_running(pid, [&] { return holds_a_new_file(dir_.path()); });
        ASSERT_TRUE(caught_writing) << strsignal(signal) << ": the filter ended before the new file was seen";
        ASSERT_EQ(kill(pid, signal), 0);
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal) << strsignal(signal) << ": " << wstatus;
        EXPECT_EQ(dir_.names(), std::set<std::string>{"big"}) << strsignal(signal);
        EXPECT_TRUE(dir_.read("big") == text) << strsignal(signal) << ": big has changed";
    }
}

// The swap of a directory on the path for a link, made while the filter
// reads a large file, as an attacker who owns atk/ would make it: the new
// file still goes where the file was, never into the link's directory.
TEST_F(InPlace, ADirectorySwappedWhileALargeFileIsReadIsNotFollowed) {
    const std::string text = large_text();
    ASSERT_TRUE(std::filesystem::create_directories(dir_ / "atk/d"));
    ASSERT_TRUE(std::filesystem::create_directories(dir_ / "elsewhere"));
    dir_.write("atk/d/f", text);
    dir_.write("elsewhere/f", "<br>the victim's file");
    const pid_t pid = start_in_place(dir_.path(), "atk/d/f");
    const std::string opened = std::filesystem::canonical(dir_ / "atk/d/f").string();
    const bool swapped_while_running = wait_while_running(pid, [&] { return has_open(pid, opened); });
    ASSERT_EQ(rename((dir_ / "atk/d").c_str(), (dir_ / "atk/d.moved").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere", (dir_ / "atk/d").c_str()), 0);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(swapped_while_running) << "the filter ended before the swap";
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
    EXPECT_TRUE(dir_.read("elsewhere/f") == "<br>the victim's file") << "the victim's file has changed";
    EXPECT_TRUE(dir_.read("atk/d.moved/f") == reference_br2nl(text)) << "f is not converted";
    EXPECT_EQ(dir_.names(),
              (std::set<std::string>{"atk", "atk/d", "atk/d.moved", "atk/d.moved/f", "elsewhere", "elsewhere/f"}));
}

TEST_F(InPlace, StandardInputCannotBeConvertedInPlace) {
    dir_.write("f", "<br>");
    // No operand at all counts as standard input, and "--" does not make "-" a file name.
    for (const char* args : {"-i", "--in-place", "-i -", "-i f -", "-i.bak -- -"}) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, kProgram + ": -i converts files in place: name each FILE, and not -\nTry '" + kProgram +
                             " --help' for more information.\n")
            << args;
        // In "-i f -" the good operand comes first, yet f must stay unconverted: the whole command
        // line is refused before work on any file starts.
        EXPECT_EQ(dir_.read("f"), "<br>") << args;
    }
}

}  // namespace
}  // namespace br2nl::testing
