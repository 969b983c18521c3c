#pragma once

// Helpers shared by the tests: pieces from coordinate lists and the built-in table.

#include <array>
#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "pieces/piece_set.h"

using Coordinates = std::array<int32_t, 3>;
using CubeList = std::vector<Coordinates>;

CubeList cubes_of(const Piece& piece);
Piece piece_of(const CubeList& cubes);

inline OrientationTableHolder builtin_table() {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  return OrientationTableHolder(make_orientation_table(pieces.get()));
}

// The length of every list of a table, in order.
std::vector<int32_t> lengths_of(const OrientationTable table);
