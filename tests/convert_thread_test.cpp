// Many threads converting different inputs at once, each output checked
// against the reference. The conversion calls share nothing between
// threads but the block path's copier, which the first calls choose and
// tests change: in the tsan preset, under ThreadSanitizer, a data race on
// it (or anywhere) fails the test too.
//
// Each test runs in a process of its own under CTest, so the first one
// finds the copier not yet chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "br2nl.h"
#include "testing/block_copiers.h"
#include "testing/generated_inputs.h"
#include "testing/reference.h"

namespace br2nl::testing {
namespace {

constexpr int kThreads = 8;
constexpr int kInputsPerThread = 16;
constexpr std::size_t kLargestInput = 16384;
constexpr std::size_t kLargestPiece = 300;

// How many of one thread's conversions differ from the reference: inputs
// of its own, each converted whole, whole in place, and in random pieces
// through a stream on the thread's stack.
int wrong_conversions(unsigned seed) {
    std::mt19937 rng(seed);
    int wrong = 0;
    for (int i = 0; i < kInputsPerThread; ++i) {
        const std::size_t size = rng() % (kLargestInput + 1);
        const std::string text = i % 2 ? pieces(rng, size) : runs_and_breaks(rng, size);
        const std::string want = reference_br2nl(text);

        std::string whole(text.size(), '\0');
        whole.resize(br2nl_convert(whole.data(), text.data(), text.size()));
        wrong += whole != want;

        std::string in_place = text;
        in_place.resize(br2nl_convert(in_place.data(), in_place.data(), in_place.size()));
        wrong += in_place != want;

        br2nl_stream stream;
        br2nl_stream_init(&stream);
        std::string streamed;
        char out[kLargestPiece + BR2NL_HELD_MAX];
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t piece = std::min(text.size() - at, rng() % (kLargestPiece + 1));
            streamed.append(out, br2nl_stream_convert(&stream, out, text.data() + at, piece));
            at += piece;
        }
        streamed.append(out, br2nl_stream_finish(&stream, out));
        wrong += streamed != want;
    }
    return wrong;
}

// Runs kThreads converters, released together so that their first calls
// meet, and returns each one's count of wrong conversions.
std::vector<int> run_converters() {
    std::vector<int> wrong(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&wrong, &start, t] {
            start.arrive_and_wait();
            wrong[static_cast<std::size_t>(t)] = wrong_conversions(static_cast<unsigned>(t) + 1);
        });
    for (std::thread& thread : threads) thread.join();
    return wrong;
}

const std::vector<int> kNoneWrong(kThreads, 0);

// The copier is chosen by whichever first calls get there.
TEST(ConvertThreads, FirstCallsChooseThePathTogether) { EXPECT_EQ(run_converters(), kNoneWrong); }

// One thread changes the path, to every one this processor runs, while the
// others convert.
TEST(ConvertThreads, PathChangesUnderway) {
    std::atomic<bool> done{false};
    std::thread chooser([&done] {
        for (std::size_t i = 0; !done.load(); ++i) {
            const Copier& c = kCopiers[i % std::size(kCopiers)];
            yy_use_block_path(c.path, c.how);
        }
    });
    const std::vector<int> wrong = run_converters();
    done = true;
    chooser.join();
    EXPECT_EQ(wrong, kNoneWrong);
}

class ConvertThreadsOnOnePath : public ::testing::TestWithParam<Copier> {
  protected:
    void SetUp() override { use_or_skip(GetParam()); }
};

TEST_P(ConvertThreadsOnOnePath, ManyThreadsConvertAtOnce) { EXPECT_EQ(run_converters(), kNoneWrong); }

INSTANTIATE_TEST_SUITE_P(Paths, ConvertThreadsOnOnePath, ::testing::ValuesIn(kCopiers), copier_param_name);

}  // namespace
}  // namespace br2nl::testing
