// br2nl --html, run as users run it: the rule's examples through standard
// input and a FILE operand, files joined as cat joins them (a tag cut
// between two of them is still a tag, as in the default mode), -i on
// each file alone, and a pipe whose tags arrive in two reads.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/html_examples.h"
#include "testing/html_reference.h"
#include "testing/process.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

TEST(HtmlFilter, ConvertsTheExamplesFromStandardInputAndFromAFile) {
    for (const HtmlExample& example : html_examples()) {
        for (const char* command : {"\"$BR2NL\" --html < \"$INPUT\"", "\"$BR2NL\" \"$INPUT\" --html",
                                    "\"$BR2NL\" --html - < \"$INPUT\"", "cat \"$INPUT\" | \"$BR2NL\" --html"}) {
            const RunResult r = run_shell(command, example.in);
            EXPECT_EQ(r.out, example.out) << command << " on " << ::testing::PrintToString(example.in);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// Standard input alone fails as in the default mode: a failed read or
// write ends the run with status 2 and the scanner's words for it.
TEST(HtmlFilter, FailuresOfStandardInputAndOutputEndTheRun) {
    const struct {
        const char* command;
        const char* err;
    } cases[] = {
        {"\"$BR2NL\" --html < /", "input in scanner failed\n"},
        {"\"$BR2NL\" --html < \"$INPUT\" > /dev/full", "output in scanner failed\n"},
        {"\"$BR2NL\" --html \"$INPUT\" > /dev/full", "output in scanner failed\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_shell(c.command, "a<br/>b");
        EXPECT_EQ(r.err, c.err) << c.command;
        EXPECT_EQ(r.status, 2) << c.command;
    }
}

class HtmlFiles : public ::testing::Test {
  protected:
    RunResult run(const std::string& args, const std::string& input = "") {
        return run_shell("cd '" + dir_.path() + "' && \"$BR2NL\" --html " + args + " < \"$INPUT\"", input);
    }
    ScratchDir dir_;
};

// The files are one input: a tag begun in one ends in the next, standard
// input among them, however long the tag; the default mode joins them the
// same way.
TEST_F(HtmlFiles, ATagCutBetweenTwoFilesIsATag) {
    const std::string tag = html_tag_of_length(200);
    dir_.write("a", "one<br cl");
    dir_.write("b", "ear=\"x\">two<b");
    dir_.write("c", tag.substr(100) + "three<b");
    const RunResult r = run("a b - c", "r/>four" + tag.substr(0, 100));
    EXPECT_EQ(r.out, reference_html("one<br clear=\"x\">two<br/>four" + tag + "three<b"));
    EXPECT_EQ(r.out, "one\ntwo\nfour\nthree<b");
    EXPECT_EQ(r.status, 0);
    // A tag that the last file leaves open is none: its '<' is copied,
    // and a tag behind it still converts.
    dir_.write("d", "<br a=\"<br>");
    EXPECT_EQ(run("a d").out, "one<br cl<br a=\"\n");
}

// Each file converts on its own, so a tag cut between two is no tag; a
// file without a tag is left untouched.
TEST_F(HtmlFiles, InPlaceConvertsEachFileOnItsOwn) {
    dir_.write("a", "one<br/>two<br cl");
    dir_.write("b", "ear=\"x\">three");
    dir_.write("c", "four<BR class=\"y\" />");
    const RunResult r = run("-i.bak a b c");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.read("a"), "one\ntwo<br cl");
    EXPECT_EQ(dir_.read("b"), "ear=\"x\">three");
    EXPECT_EQ(dir_.read("c"), "four\n");
    EXPECT_EQ(dir_.read("a.bak"), "one<br/>two<br cl");
    // b needs no change, and keeps its backup all the same.
    EXPECT_EQ(dir_.read("b.bak"), "ear=\"x\">three");
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"a", "a.bak", "b", "b.bak", "c", "c.bak"}));
}

// The filter reading a pipe written here, its output a pipe read here.
class LiveHtmlFilter {
  public:
    LiveHtmlFilter() : LiveHtmlFilter(open_pipe()) {}
    ~LiveHtmlFilter() {
        if (input_ >= 0) close(input_);
    }

    void send(const std::string& bytes) {
        ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives until `want` bytes have, or a few seconds without any:
    // output held back for the next read never arrives while the input
    // stays open.
    std::string receive(std::size_t want, int seconds = 3) { return filter_.read(want, seconds); }
    // The rest of the output, after the input ends, and the exit status.
    std::string receive_to_end(int* status) {
        close(input_);
        input_ = -1;
        const std::string rest = filter_.read_to_end();
        *status = filter_.exit_status();
        return rest;
    }

  private:
    explicit LiveHtmlFilter(Channel input)
        : input_(input.write_end), filter_(BR2NL_BINARY, {"br2nl", "--html"}, input.read_end) {
        close(input.read_end);
    }

    int input_;
    ChildProcess filter_;
};

// What comes before a tag arrives at once; the tag's first bytes wait
// for the read that decides them, 200 bytes of them too.
TEST(HtmlFilterLive, ShowsEachReadAsItArrivesHoldingBackOnlyAnUndecidedTag) {
    signal(SIGPIPE, SIG_IGN);
    LiveHtmlFilter filter;
    filter.send("line one<br/>line two\n");
    EXPECT_EQ(filter.receive(18), "line one\nline two\n");
    const std::string tag = html_tag_of_length(200);
    filter.send(std::string("x").append(tag, 0, 100));
    EXPECT_EQ(filter.receive(1), "x");
    filter.send(tag.substr(100) + "y<br cl");
    EXPECT_EQ(filter.receive(2), "\ny");
    filter.send("ass=\"a>b\">z");
    EXPECT_EQ(filter.receive(2), "\nz");
    // The bound: 255 bytes may still be a tag, 256 are decided.
    const std::string long_tag = html_tag_of_length(257);
    filter.send(long_tag.substr(0, 255));
    EXPECT_EQ(filter.receive(1, 1), "");
    filter.send(long_tag.substr(255, 1));
    EXPECT_EQ(filter.receive(256), long_tag.substr(0, 256));
    filter.send(long_tag.substr(256) + html_tag_of_length(256));
    EXPECT_EQ(filter.receive(2), ">\n");
    filter.send("<br");
    int status = -1;
    EXPECT_EQ(filter.receive_to_end(&status), "<br");
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace br2nl::testing
