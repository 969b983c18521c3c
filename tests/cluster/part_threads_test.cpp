// The threads that count parts from a feed: every part of it once, on one thread or several.

#include "cluster/part_threads.h"

#include <gtest/gtest.h>

#include <mutex>

#include "own_budget.h"
#include "puzzle_support.h"

namespace {

// Counting threads take every part of a feed once.
class Everything final : public PartFeed {
 public:
  explicit Everything(std::size_t parts) : parts_(parts) {}
  std::optional<std::size_t> next() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (next_ == parts_) return std::nullopt;
    return next_++;
  }
  void counted(std::size_t, SolutionCount count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    sum += count;
    ++taken;
  }
  SolutionCount sum = 0;
  std::size_t taken = 0;

 private:
  std::mutex mutex_;
  std::size_t parts_;
  std::size_t next_ = 0;
};

TEST(CountingThreads, CountEveryPartOnce) {
  const CountParts parts(make_puzzle(puzzle_file("pentominoes.txt"), box_of(3, 20, 1)), 256);
  // Four under a budget of the test's own, as -part runs count; four unthrottled, as a rank does.
  const struct {
    int32_t threads;
    bool budget;
  } cases[] = {{1, false}, {4, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << (c.budget ? " under a budget" : ""));
    Everything feed(parts.size());
    CountingThreads counting(parts, feed, c.threads, c.budget);
    counting.count_unstarted_here();
    counting.join();
    EXPECT_TRUE(feed.sum == 2);
    EXPECT_EQ(feed.taken, parts.size());
  }
}

}  // namespace
