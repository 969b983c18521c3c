#include "test_support.h"

#include <algorithm>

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

std::string placement_text(const Placement* placements) {
  std::string text;
  for (int32_t d = 0; d < PIECE_COUNT; ++d) {
    if (d > 0) text += '.';
    text += std::to_string(placements[d].piece + 1);
    text += static_cast<char>('a' + placements[d].orientation);
  }
  return text;
}

namespace {

struct Walk {
  const OrientationTable table;
  int32_t depth;
  Board board;
  std::vector<Placement> path;
  std::vector<std::vector<Placement>> found;
};

void extend(Walk& walk) {
  if (static_cast<int32_t>(walk.path.size()) == walk.depth) {
    walk.found.push_back(walk.path);
    return;
  }
  int32_t cell = 0;
  auto at = [](int32_t scan) { return board_index(scan % BOX_X, scan / BOX_X % BOX_Y, scan / (BOX_X * BOX_Y)); };
  while (cell < BOX_CELLS && walk.board[at(cell)] != EMPTY_CELL) ++cell;
  if (cell == BOX_CELLS) return;
  const int32_t x = cell % BOX_X, y = cell / BOX_X % BOX_Y, z = cell / (BOX_X * BOX_Y);
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (std::any_of(walk.path.begin(), walk.path.end(), [i](const Placement& p) { return p.piece == i; }))
      continue;
    for (int32_t j = 0; walk.table[i][j] != nullptr; ++j) {
      std::vector<int32_t> cells;
      for (const Coordinates& c : cubes_of(*walk.table[i][j])) {
        const int32_t cx = x + c[0], cy = y + c[1], cz = z + c[2];
        if (cx < 0 || cx >= BOX_X || cy < 0 || cy >= BOX_Y || cz < 0 || cz >= BOX_Z ||
            walk.board[board_index(cx, cy, cz)] != EMPTY_CELL) {
          cells.clear();
          break;
        }
        cells.push_back(board_index(cx, cy, cz));
      }
      if (cells.empty()) continue;
      for (const int32_t c : cells) walk.board[c] = i;
      walk.path.push_back({i, j});
      extend(walk);
      walk.path.pop_back();
      for (const int32_t c : cells) walk.board[c] = EMPTY_CELL;
    }
  }
}

}  // namespace

std::vector<std::vector<Placement>> placement_prefixes(const OrientationTable prepared, int32_t depth) {
  Walk walk{prepared, depth, {}, {}, {}};
  walk.board.fill(EMPTY_CELL);
  extend(walk);
  return walk.found;
}
