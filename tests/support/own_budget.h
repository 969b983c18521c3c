#pragma once

// A thread budget for each test alone, removed when the test ends: the tests of an executable that
// counts in parallel neither feel nor steer the user's real runs, nor each other when one process
// runs them all (a process that has joined a budget counts as its holder until it exits).
// Included by the test files of such an executable; the listener is appended once per program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "run/thread_budget.h"

// The name of the running test's budget. Every name stays valid while runs may use it.
inline std::deque<std::string>& test_budget_names() {
  static std::deque<std::string> names;
  return names;
}
inline const std::string& test_budget() {
  return test_budget_names().back();
}

class OwnBudget : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override {
    test_budget_names().push_back("kelmthreads-test-" + std::to_string(getpid()) + "-" +
                                  test.test_suite_name() + "." + test.name());
    use_worker_budget_name(test_budget().c_str());
  }
  void OnTestEnd(const testing::TestInfo&) override { remove_worker_budget(test_budget().c_str()); }
};
[[maybe_unused]] inline const bool OWN_BUDGET =
    (testing::UnitTest::GetInstance()->listeners().Append(new OwnBudget), true);
