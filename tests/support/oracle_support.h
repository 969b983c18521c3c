#pragma once

// Helpers of the tests that check the engine against the reference search on the built-in
// puzzle: its prepared table, its first solution, and solutions collected from the search.

#include <array>
#include <cstdint>
#include <vector>

#include "pieces_support.h"
#include "prepare.h"
#include "reference_search.h"

// The first solution of the built-in puzzle, 1a.2b.3c.4p.7g.11a.12j.5v.8k.6b.9j.10k: its
// placements in search order, on the prepared table.
constexpr Placement FIRST_SOLUTION[PIECE_COUNT] = {{0, 0},  {1, 1},  {2, 2},  {3, 15},
                                                   {6, 6},  {10, 0}, {11, 9}, {4, 21},
                                                   {7, 10}, {5, 1},  {8, 9},  {9, 10}};

// The built-in set read, made into a table and prepared for the reference search.
inline OrientationTableHolder prepared_builtin_table() {
  return OrientationTableHolder(prepare_orientation_table(builtin_table().get()));
}

struct Solution {
  std::array<Placement, PIECE_COUNT> placements;
  Board board;
  bool operator==(const Solution&) const = default;
};

// A SolutionCallback whose context is a std::vector<Solution>.
void collect_solution(const Board& board, const Placement* placements, void* context);

// The pieces of a full board (every cell a piece index from 0 to 11), each holding its cells in
// scan order, as a new list the caller frees with free_piece_list.
PieceList board_to_pieces(const Board& board);
