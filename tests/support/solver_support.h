#pragma once

// Helpers shared by the tests of the solver and of what builds on it: the prepared built-in
// table, thinned tables, and solutions collected from a search.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "pieces_support.h"
#include "solver/ordered_search.h"
#include "solver/prepare.h"

// The first solution of the built-in puzzle, 1a.2b.3c.4p.7g.11a.12j.5v.8k.6b.9j.10k: its
// placements in search order, on the prepared table.
constexpr Placement FIRST_SOLUTION[PIECE_COUNT] = {{0, 0},  {1, 1},  {2, 2},  {3, 15},
                                                   {6, 6},  {10, 0}, {11, 9}, {4, 21},
                                                   {7, 10}, {5, 1},  {8, 9},  {9, 10}};

// The built-in set read, made into a table and prepared, as every solver entry prepares it.
inline OrientationTableHolder prepared_builtin_table() {
  return OrientationTableHolder(prepare_orientation_table(builtin_table().get()));
}

// Removes from every list of the table, behind its first two entries, each orientation for which
// remove() is true, so that a search of the table takes a moment.
template <typename Decide>
void thin_orientations(OrientationTable table, Decide remove) {
  for (int32_t i = 0; table[i] != nullptr; ++i) {
    PieceList list = table[i];
    int32_t n = list_length(list);
    for (int32_t j = n - 1; j > 0 && n > 2; --j) {
      if (!remove()) continue;
      delete list[j];
      for (int32_t k = j; k < n; ++k) list[k] = list[k + 1];
      --n;
    }
  }
}

// Takes the last cube off every orientation of the list: a table of 59 cubes, whose packings
// each leave one cell of the box empty.
void drop_last_cube(PieceList list);

// Round `round` of the thinned-table tests of the searches: the prepared built-in table with
// each orientation behind the first two of a list removed at random, one time in three; in odd
// rounds with drop_last_cube on the last list as well.
OrientationTableHolder thinned_round_table(std::mt19937& random, int round);

// Eight subtrees below the first two placements of the ordered search on a prepared table, spread
// evenly over its whole tree: the roots that the searches are compared on, with their index in
// subtree_roots(prepared, 2).
struct SampledSubtree {
  std::size_t index;
  std::vector<Placement> prefix;
};
std::vector<SampledSubtree> sampled_subtrees(const OrientationTable prepared);

struct Solution {
  std::array<Placement, PIECE_COUNT> placements;
  Board board;
  bool operator==(const Solution&) const = default;
};

// A SolutionCallback whose context is a std::vector<Solution>.
void collect_solution(const Board& board, const Placement* placements, void* context);
