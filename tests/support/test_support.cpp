/*
 * Converts between pieces and plain coordinate lists, and records and compares what a search
 * reports, so that tests can check results by value.
 */
#include "test_support.h"

#include <algorithm>

CubeList cubes_of(const Piece& piece) {
  CubeList cubes;
  for (int32_t i = 0; i < piece.count; ++i)
    cubes.push_back({piece.cubes[i]->x, piece.cubes[i]->y, piece.cubes[i]->z});
  return cubes;
}

// Cubes keep the order of the list and are not normalized, so a test can build a piece in any
// position.
Piece piece_of(const CubeList& cubes) {
  Piece piece(static_cast<int32_t>(cubes.size()));
  for (std::size_t i = 0; i < cubes.size(); ++i)
    *piece.cubes[i] = Cube(cubes[i][0], cubes[i][1], cubes[i][2]);
  return piece;
}

// Equal only if the placements agree in search order too, not just the final board.
bool Solution::operator==(const Solution& other) const {
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    if (placements[d].piece != other.placements[d].piece ||
        placements[d].orientation != other.placements[d].orientation)
      return false;
  return board == other.board;
}

void collect_solution(const Board& board, const Placement* placements, void* context) {
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board = board;
  static_cast<std::vector<Solution>*>(context)->push_back(solution);
}

std::vector<int32_t> lengths_of(const OrientationTable table) {
  std::vector<int32_t> lengths;
  for (int32_t i = 0; table[i] != nullptr; ++i) lengths.push_back(list_length(table[i]));
  return lengths;
}
