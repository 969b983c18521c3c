#include "solver/parallel.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "solver/threads.h"
#include "solver_support.h"

namespace {

// The built-in set with every piece cut to some of its orientations: a tree that twelve workers
// search in a moment, also under the thread sanitizer.
OrientationTableHolder thinned_table() {
  auto table = builtin_table();
  std::mt19937 random(7);
  thin_orientations(table.get(), [&random] { return random() % 3 != 0; });
  return table;
}

TEST(CountSolutionsParallel, EveryBudgetGivesTheSingleThreadedCount) {
  const auto table = thinned_table();
  const int32_t expected = count_solutions(table.get(), nullptr);
  ASSERT_GT(expected, 0);
  for (const int32_t n : {1, 3, 12, 100, -1, -2, 2147483647}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(count_solutions_parallel(table.get(), n, nullptr), expected);
  }
}

TEST(CountSolutionsParallel, EachWorkerNumbersItsOwnWholeLines) {
  const auto table = thinned_table();
  std::ostringstream single;
  const int32_t expected = count_solutions(table.get(), &single);
  std::ostringstream out;
  ASSERT_EQ(count_solutions_parallel(table.get(), 4, &out), expected);

  // Per worker (the first placement's piece) the numbers run 1, 2, 3 ... in order.
  std::map<std::string, int32_t> last_number;
  std::istringstream lines(out.str());
  std::string line;
  int32_t count = 0;
  const std::regex whole(R"(#(\d+) (\d+)[a-x](\.\d+[a-x]){11} @.{24})");
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
    EXPECT_EQ(std::stoi(match[1]), ++last_number[match[2]]);
    ++count;
  }
  EXPECT_EQ(count, expected);
  int32_t sum = 0;
  for (const auto& [worker, highest] : last_number) sum += highest;
  EXPECT_EQ(sum, expected);
}

TEST(WorkerBudget, SlotsTakeAndReturnCounts) {
  create_worker_semaphore_named("kelmthreads-unit-test", 3);
  ASSERT_EQ(worker_budget_count(), 3);
  {
    const WorkerSlot first;
    const WorkerSlot second;
    EXPECT_EQ(worker_budget_count(), 1);
  }
  EXPECT_EQ(worker_budget_count(), 3);
  // A second join while this process holds the budget leaves its count alone.
  create_worker_semaphore_named("kelmthreads-unit-test", 7);
  EXPECT_EQ(worker_budget_count(), 3);
  for (const int32_t n : {0, -2}) {
    create_worker_semaphore_named("kelmthreads-unit-test", n);
    EXPECT_EQ(worker_budget_count(), -1);
    const WorkerSlot unthrottled;  // waits for nothing
  }
}

}  // namespace
