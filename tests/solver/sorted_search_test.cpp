#include "solver/sorted_search.h"

#include <gtest/gtest.h>

#include <random>

#include "solver/progress.h"
#include "solver/stop.h"
#include "solver_support.h"

namespace {

// Subtrees below the first two placements, spread over the whole tree, each sorted whole and
// split because it outnumbers the keys: the same solutions, boards and order as the ordered
// search.
TEST(SortedSearch, MatchesTheOrderedSearchOnSampledSubtrees) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_sorted_search_tables(prepared.get());
  ASSERT_TRUE(sorts_solutions(*tables));
  std::size_t solutions = 0;
  for (const auto& [k, prefix] : sampled_subtrees(prepared.get())) {
    std::vector<Solution> ordered;
    search_subtree(prepared.get(), collect_solution, &ordered, prefix.data(), 2);
    for (const std::size_t capacity : {SORTED_SUBTREE_KEYS, std::size_t{5}, std::size_t{1}}) {
      SCOPED_TRACE(testing::Message() << "subtree " << k << ", " << capacity << " keys");
      std::vector<Solution> sorted;
      sorted_search_subtree(*tables, collect_solution, &sorted, prefix.data(), 2, capacity);
      ASSERT_EQ(sorted.size(), ordered.size());
      EXPECT_TRUE(sorted == ordered);
    }
    solutions += ordered.size();
  }
  EXPECT_GT(solutions, 100u);
}

// Tables that keep a random part of every piece's orientations: other trees and other
// orientation numbers, every first-piece range. In odd rounds a set of 59 cubes, whose solutions
// leave a cell empty: the sorted search leaves such a table to the ordered search.
TEST(SortedSearch, MatchesTheOrderedSearchOnThinnedTables) {
  std::mt19937 random(20261223);
  std::size_t solutions = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const auto prepared = thinned_round_table(random, round);
    const auto tables = make_sorted_search_tables(prepared.get());
    EXPECT_EQ(sorts_solutions(*tables), round % 2 == 0);
    for (const auto& [from, to] : {std::pair{0, 12}, std::pair{0, 1}, std::pair{3, 7}}) {
      SCOPED_TRACE(testing::Message() << "[" << from << ", " << to << ")");
      std::vector<Solution> ordered, sorted;
      search_solutions(prepared.get(), collect_solution, &ordered, from, to);
      sorted_search_solutions(*tables, collect_solution, &sorted, from, to, 3);
      ASSERT_EQ(sorted.size(), ordered.size());
      EXPECT_TRUE(sorted == ordered);
      solutions += sorted.size();
    }
  }
  EXPECT_GT(solutions, 0u);
}

void stop_after_three(const Board& board, const Placement* placements, void* context) {
  auto& seen = *static_cast<std::vector<Solution>*>(context);
  collect_solution(board, placements, context);
  if (seen.size() == 3) request_stop();
}

// A stop requested by the callback ends the search at once, in the split first subtree and in a
// sorted one; the work it plans is done when it runs to the end.
TEST(SortedSearch, StopsWhenAskedAndAccountsForItsWork) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_sorted_search_tables(prepared.get());
  const auto prefixes = subtree_roots(prepared.get(), 2);
  std::vector<Solution> first, inside;
  sorted_search_solutions(*tables, stop_after_three, &first, 0, PIECE_COUNT);
  clear_stop_request();
  sorted_search_subtree(*tables, stop_after_three, &inside, prefixes[40].data(), 2);
  clear_stop_request();
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(inside.size(), 3u);

  auto thinned = prepared_builtin_table();
  std::mt19937 random(7);
  thin_orientations(thinned.get(), [&random] { return random() % 4 != 0; });
  const auto thinned_tables = make_sorted_search_tables(thinned.get());
  const uint64_t work = sorted_search_work(*thinned_tables, 0, PIECE_COUNT);
  EXPECT_GT(work, 0u);
  const uint64_t done = run_progress().done;
  std::vector<Solution> all;
  sorted_search_solutions(*thinned_tables, collect_solution, &all, 0, PIECE_COUNT);
  EXPECT_EQ(run_progress().done - done, work);
}

// The prefixes it refuses are those of every search (box_cells_test.cpp).
TEST(SortedSearch, ReportsNothingForAnEmptyRange) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_sorted_search_tables(prepared.get());
  std::vector<Solution> seen;
  sorted_search_solutions(*tables, collect_solution, &seen, 5, 5);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
