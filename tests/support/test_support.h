#pragma once

// Helpers shared by the tests: pieces from coordinate lists, the built-in tables, and solutions
// collected from a search.

#include <array>
#include <string>
#include <vector>

#include "app/piece_set.h"
#include "pieces/orientations.h"
#include "solver/prepare.h"
#include "solver/search.h"

using Coordinates = std::array<int32_t, 3>;
using CubeList = std::vector<Coordinates>;

CubeList cubes_of(const Piece& piece);
Piece piece_of(const CubeList& cubes);

inline OrientationTableHolder builtin_table() {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  return OrientationTableHolder(make_orientation_table(pieces.get()));
}

inline OrientationTableHolder prepared_builtin_table() {
  return OrientationTableHolder(prepare_orientation_table(builtin_table().get()));
}

// The length of every list of a table, in order.
std::vector<int32_t> lengths_of(const OrientationTable table);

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

struct Solution {
  std::array<Placement, PIECE_COUNT> placements;
  Board board;
  bool operator==(const Solution& other) const;
};

// A SolutionCallback whose context is a std::vector<Solution>.
void collect_solution(const Board& board, const Placement* placements, void* context);
