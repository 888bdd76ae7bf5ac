// Room that ends where an inaccessible page begins: a write past it ends
// the test program with SIGSEGV in every build, not only under
// AddressSanitizer, whatever byte it writes.
#ifndef BR2NL_TESTS_GUARDED_ROOM_H
#define BR2NL_TESTS_GUARDED_ROOM_H

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace br2nl::testing {

class GuardedRoom {
  public:
    explicit GuardedRoom(std::size_t size) : size_(size) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        mapped_ = (size + page - 1) / page * page + page;
        void* const pages = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(pages, MAP_FAILED);
        pages_ = static_cast<char*>(pages);
        guard_ = pages_ + mapped_ - page;
        EXPECT_EQ(mprotect(guard_, page, PROT_NONE), 0);
    }
    ~GuardedRoom() { munmap(pages_, mapped_); }
    GuardedRoom(const GuardedRoom&) = delete;
    GuardedRoom& operator=(const GuardedRoom&) = delete;

    // The room's first byte; its last is the one before the guard page.
    char* data() const { return guard_ - size_; }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    std::size_t mapped_;
    char* pages_;
    char* guard_;
};

}  // namespace br2nl::testing

#endif
