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

struct Solution {
  std::array<Placement, PIECE_COUNT> placements;
  Board board;
  bool operator==(const Solution& other) const;
};

// A SolutionCallback whose context is a std::vector<Solution>.
void collect_solution(const Board& board, const Placement* placements, void* context);

// "1a.2b..." as in the solution lines.
std::string placement_text(const Placement* placements);
