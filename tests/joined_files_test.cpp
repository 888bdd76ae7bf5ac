// Several FILE operands, run as users run them: each file's output is out
// before the next file is opened, a FIFO is converted as its bytes arrive,
// and an input that is the output itself is refused, as cat(1) refuses it.
#include <gtest/gtest.h>

#include <string>

#include "testing/process.h"
#include "testing/reference.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

const std::string kProgram = BR2NL_BINARY;

// Runs `script` in `dir`.
RunResult run_in(const ScratchDir& dir, const std::string& script) {
    return run_shell("cd '" + dir.path() + "' && " + script);
}

// Tags, and a line end every 100 bytes: 300 KB is more than two reads.
std::string text_of_size(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "line<br>of text<BR>" + std::string(80, 'x') + "\n";
    return text.substr(0, size);
}

// With a file size limit of 4 MiB ("ulimit -f" counts 512-byte blocks), a
// filter that reads what it appends stops there instead of filling the disk.
const std::string kGuard = "ulimit -f 8192; ";

// A command run on the file f (of `f`), g ("g<br>"), a ("a<br>") and e
// (empty): its status, its messages, and what it leaves in f.
struct OnItself {
    const char* command;
    int status;
    std::string err;
    std::string f_after;
};

void expect_run_on_itself(const std::string& f, const OnItself& c) {
    ScratchDir dir;
    dir.write("f", f);
    dir.write("g", "g<br>");
    dir.write("a", "a<br>");
    dir.write("e", "");
    const RunResult r = run_in(dir, kGuard + c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
    EXPECT_TRUE(dir.read("f") == c.f_after) << c.command << ": f is not as expected";
}

// As cat refuses it: an input that is the output's file with bytes left to
// read, wherever the output writes. Converted over itself, f would keep
// its old last bytes behind its shorter new text; appended to itself, it
// would grow until the disk is full. The other files are converted.
TEST(InputIsOutput, AFileWithBytesLeftToReadIsRefusedAndLeftAlone) {
    const std::string f = text_of_size(300'000);
    const std::string refused = kProgram + ": f: input file is output file\n";
    const std::string stdin_refused = kProgram + ": -: input file is output file\n";
    const OnItself cases[] = {
        {"\"$BR2NL\" f >> f", 1, refused, f},
        {"\"$BR2NL\" < f >> f", 1, stdin_refused, f},
        {"\"$BR2NL\" - < f >> f", 1, stdin_refused, f},
        {"\"$BR2NL\" f a - < f >> f", 1, refused + stdin_refused, f + "a\n"},
        {"\"$BR2NL\" f 1<> f", 1, refused, f},
        {"\"$BR2NL\" < f 1<> f", 1, stdin_refused, f},
        {"\"$BR2NL\" - < f 1<> f", 1, stdin_refused, f},
        {"\"$BR2NL\" g f 1<> f", 1, refused, "g\n" + f.substr(2)},
        // After a's output, f is no longer empty.
        {"\"$BR2NL\" a f > f", 1, refused, "a\n"},
    };
    for (const OnItself& c : cases) expect_run_on_itself(f, c);
}

// What cat allows: the shell empties f before the filter starts, or the
// file has nothing left to read.
TEST(InputIsOutput, AFileWithNothingToReadIsConverted) {
    const std::string f = text_of_size(300'000);
    const OnItself cases[] = {
        {"\"$BR2NL\" f > f", 0, "", ""},
        {"\"$BR2NL\" e >> e", 0, "", f},
        {"\"$BR2NL\" e 1<> e", 0, "", f},
        // Standard input read to its end before the filter starts.
        {"{ head -c 300000 > /dev/null && \"$BR2NL\" -; } < f 1<> f", 0, "", f},
    };
    for (const OnItself& c : cases) expect_run_on_itself(f, c);
}

TEST(JoinedFiles, AMessageComesAfterTheOutputOfTheFilesBeforeIt) {
    ScratchDir dir;
    const std::string a = text_of_size(200'000) + "<b";
    dir.write("a", a);
    dir.write("b", "r>b");
    const RunResult r = run_in(dir, "\"$BR2NL\" a missing b 2>&1 | cat");
    EXPECT_EQ(r.out,
              reference_br2nl(without_tag_beginning(a)) + kProgram + ": missing: No such file or directory\n" + "\nb");
}

// The write of a's output fails: nothing after it may pass for success,
// not even a file with nothing to write.
TEST(JoinedFiles, AFailedWriteEndsTheConversion) {
    ScratchDir dir;
    dir.write("a", "a<br>");
    dir.write("e", "");
    const RunResult r = run_in(dir, "\"$BR2NL\" a e > /dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "output in scanner failed\n");
}

// The filter reads e, then waits for a writer of the FIFO: e's output must
// be out before, and what the FIFO brings joins e's unfinished tag.
TEST(JoinedFiles, AFifoBehindAFileIsReadAsItsBytesArrive) {
    ScratchDir dir;
    dir.write("e", "one<br>two<b");
    const std::string seen_before = reference_br2nl("one<br>two");
    const RunResult r =
        run_in(dir,
               "mkfifo fifo && : > out && { \"$BR2NL\" e fifo > out & } && "
               // Up to 60 s for e's output, then the FIFO is written anyway.
               "i=0; while [ $(wc -c < out) -lt " +
                   std::to_string(seen_before.size()) +
                   " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
                   "cp out seen; printf 'r>three' > fifo; wait $!; echo $?; cat seen; echo '|'; cat out");
    EXPECT_EQ(r.out, "0\n" + seen_before + "|\n" + reference_br2nl("one<br>two<br>three"));
}

}  // namespace
}  // namespace br2nl::testing
