// The two published 4x4x4 cubes, counted in full by two workers under a budget of their own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "puzzle_support.h"
#include "run/puzzle_run.h"
#include "run/thread_budget.h"

namespace {

// The process id keeps two runs at the same time from sharing one budget. The string is static, so
// the pointer that c_str() gives stays valid until the process ends.
const std::string& test_budget() {
  static const std::string name = "kelmthreads-cube-test-" + std::to_string(getpid());
  return name;
}

class OwnBudget : public testing::Environment {
 public:
  void SetUp() override { use_worker_budget_name(test_budget().c_str()); }
  void TearDown() override { remove_worker_budget(test_budget().c_str()); }
};
// Registered before main starts the tests; googletest owns the environment and deletes it, so
// nothing here may.
[[maybe_unused]] testing::Environment* const OWN_BUDGET =
    testing::AddGlobalTestEnvironment(new OwnBudget);

TEST(PuzzleFull, CountsThe13PieceCube) {
  EXPECT_EQ(count_puzzle(make_puzzle(puzzle_file("cube13.txt"), box_of(4, 4, 4)), 2, nullptr),
            19186u);
}

TEST(PuzzleFull, CountsThe12PieceCube) {
  EXPECT_EQ(count_puzzle(make_puzzle(puzzle_file("cube12.txt"), box_of(4, 4, 4)), 2, nullptr),
            9839u);
}

}  // namespace
