/*
 * Turns pieces into plain coordinate lists and back, keeping the order of the cubes, and reads off
 * the list lengths of an orientation table.
 */
#include "pieces_support.h"

CubeList cubes_of(const Piece& piece) {
  CubeList cubes;
  for (int32_t i = 0; i < piece.count; ++i)
    cubes.push_back({piece.cubes[i]->x, piece.cubes[i]->y, piece.cubes[i]->z});
  return cubes;
}

Piece piece_of(const CubeList& cubes) {
  Piece piece(static_cast<int32_t>(cubes.size()));
  for (std::size_t i = 0; i < cubes.size(); ++i)
    *piece.cubes[i] = Cube(cubes[i][0], cubes[i][1], cubes[i][2]);
  return piece;
}

std::vector<int32_t> lengths_of(const OrientationTable table) {
  std::vector<int32_t> lengths;
  // A null entry ends the table, so the lengths keep its order.
  for (int32_t i = 0; table[i] != nullptr; ++i) lengths.push_back(list_length(table[i]));
  return lengths;
}
