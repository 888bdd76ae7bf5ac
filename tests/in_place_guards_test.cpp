// What guards a file survives -i: the mode with its set-id and sticky
// bits, owner and group, access control lists and other extended
// attributes, and a directory's default ACL does not open the new file to
// others. Each case sets a file up with the system's own tools and
// compares what they show of it before and after.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/process.h"
#include "testing/scratch_dir.h"

namespace br2nl::testing {
namespace {

struct GuardCase {
    const char* label;
    const char* set_up;  // a shell command run on the file f in its directory
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.label; }

// The mode, owner, group and every extended attribute of f, an access
// control list or a file capability included, as the tools print them.
constexpr const char* kShowGuards = "stat -c '%A %u %g' f && getattr_f";

class KeptGuards : public ::testing::TestWithParam<GuardCase> {
  protected:
    // Runs `script` in the directory, where getattr_f prints f's
    // extended attributes.
    RunResult run(const std::string& script) {
        return run_shell("cd '" + dir_.path() + "' && getattr_f() { getfattr -d -m - -e hex f; } && " + script);
    }

    ScratchDir dir_;
};

TEST_P(KeptGuards, TheNewFileHasWhatGuardedTheOld) {
    dir_.write("f", "a<br>b");
    const RunResult set_up = run(std::string(GetParam().set_up) + " && " + kShowGuards);
    ASSERT_EQ(set_up.status, 0) << set_up.err;
    const RunResult converted = run(std::string("\"$BR2NL\" -i f && ") + kShowGuards);
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.out, set_up.out);
    EXPECT_EQ(dir_.read("f"), "a\nb");
}

INSTANTIATE_TEST_SUITE_P(Guards, KeptGuards,
                         ::testing::Values(
                             // The mask must stay the mask, not become the group's bits.
                             GuardCase{"AccessControlList", "chmod 600 f && setfacl -m u:daemon:r f"},
                             // The new file must not take the directory's default list, which
                             // would let daemon read what it could not read before.
                             GuardCase{"DirectoryDefaultList", "chmod 600 f && setfacl -d -m u:daemon:r ."},
                             GuardCase{"UserAttribute", "setfattr -n user.origin -v 'from the mail' f"},
                             GuardCase{"FileCapability", "setcap cap_net_raw+p f"},
                             GuardCase{"SetUserId", "chmod 4755 f"}, GuardCase{"SetGroupId", "chmod 2750 f"},
                             GuardCase{"Sticky", "chmod 1644 f"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// A write by anyone but root clears the set-id bits: the mode must be
// given after the content. The owner converts the file here, as an
// unprivileged user.
TEST(SetIdBits, AreKeptWhenTheOwnerConvertsTheFile) {
    ScratchDir dir;
    // Run as root, the test converts as nobody, who must reach the file.
    const bool as_root = geteuid() == 0;
    if (as_root && run_shell("command -v setpriv && id nobody").status != 0)
        GTEST_SKIP() << "no setpriv, or no user nobody, to convert as an unprivileged owner";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // A change of owner clears the set-id bits: it comes first.
    const std::string owner = as_root ? "chown -R nobody:nogroup . && " : "";
    const std::string as_owner = as_root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    for (const char* mode : {"4755", "2755", "6750"}) {
        dir.write("f", "a<br>b");
        const RunResult r = run_shell("cd '" + dir.path() + "' && " + owner + "chmod " + mode + " f && " + as_owner +
                                      "\"$BR2NL\" -i f && stat -c %a f");
        EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
        EXPECT_EQ(r.out, std::string(mode) + "\n") << mode;
        EXPECT_EQ(dir.read("f"), "a\nb") << mode;
    }
}

}  // namespace
}  // namespace br2nl::testing
