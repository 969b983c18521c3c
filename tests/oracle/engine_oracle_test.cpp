// The engine on the built-in puzzle against the reference search: the same solutions, in the same
// order, with the same placements and letters, on the subtrees below the first placements of the
// first solution (the whole list is checked against the reference search's digest by cli.verbose).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "oracle_support.h"
#include "pieces/piece_set.h"
#include "puzzle_support.h"
#include "sanitized.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

// Bit k of the engine's cells, cell k in scan order, is the oracle's board cell of that cube.
int32_t board_cell(int32_t k) {
  return board_index(k % BOX_X, k / BOX_X % BOX_Y, k / (BOX_X * BOX_Y));
}

struct Listed {
  const PuzzleTables<Cells>& tables;
  std::size_t wanted;
  std::vector<Solution> solutions;
};

void keep_listed(const Placement* placements, const Cells* cells, void* context) {
  auto& listed = *static_cast<Listed*>(context);
  if (listed.solutions.size() == listed.wanted) return request_stop();
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board.fill(EMPTY_CELL);
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      solution.board[static_cast<std::size_t>(
          board_cell(listed.tables.cell_of_bit[static_cast<std::size_t>(std::countr_zero(c))]))] =
          placements[d].piece;
  listed.solutions.push_back(solution);
}

TEST(EngineOracle, ListsTheFirstSolutionsAsTheReferenceSearch) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_list_tables(make_puzzle(PIECE_SET_TEXT, box_of(3, 4, 5)));
  // 16 solutions below the first three placements, 240 below the first two (6.6 M nodes of the
  // reference search, some seconds under AddressSanitizer, which checks the smaller one alone).
  for (const int32_t depth : {3, 2}) {
    if (SANITIZED && depth < 3) continue;
    SCOPED_TRACE(depth);
    std::vector<Solution> expected;
    reference_search_subtree(prepared.get(), collect_solution, &expected, FIRST_SOLUTION, depth);
    ASSERT_GT(expected.size(), 10u);
    for (const bool sorted : {false, true}) {
      SCOPED_TRACE(sorted ? "sorted" : "ordered");
      Listed listed{*tables, expected.size(), {}};
      if (sorted)
        sorted_list_puzzle_solutions(*tables, 0, keep_listed, &listed);
      else
        list_puzzle_solutions(*tables, 0, keep_listed, &listed);
      clear_stop_request();
      ASSERT_EQ(listed.solutions.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(listed.solutions[k], expected[k]);
      }
    }
  }
}

}  // namespace
