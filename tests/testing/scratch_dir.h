// A directory of a test's own, removed with everything in it at the end:
// for commands that read, write and replace files by name.
#ifndef BR2NL_TESTS_SCRATCH_DIR_H
#define BR2NL_TESTS_SCRATCH_DIR_H

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace br2nl::testing {

class ScratchDir {
  public:
    ScratchDir() {
        std::string dir = ::testing::TempDir() + "br2nl-scratch-XXXXXX";
        EXPECT_NE(mkdtemp(dir.data()), nullptr);
        path_ = dir;
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the directory, in its subdirectories as "sub/name".
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            found.insert(entry.path().lexically_relative(path_).string());
        return found;
    }

  private:
    std::string path_;
};

}  // namespace br2nl::testing

#endif
