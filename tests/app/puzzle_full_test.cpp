// The two published 4x4x4 cubes, counted in full by two workers under a budget of their own.

#include <gtest/gtest.h>

#include "app/puzzle_run.h"
#include "own_budget.h"
#include "puzzle_support.h"

namespace {

TEST(PuzzleFull, CountsThe13PieceCube) {
  EXPECT_EQ(count_puzzle(make_puzzle(puzzle_file("cube13.txt"), box_of(4, 4, 4)), 2, nullptr),
            19186u);
}

TEST(PuzzleFull, CountsThe12PieceCube) {
  EXPECT_EQ(count_puzzle(make_puzzle(puzzle_file("cube12.txt"), box_of(4, 4, 4)), 2, nullptr),
            9839u);
}

}  // namespace
