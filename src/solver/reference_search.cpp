#include "solver/reference_search.h"

#include <algorithm>
#include <cassert>

namespace {

struct Level {
  const OrientationTable table;
  SolutionCallback callback;
  void* context;
  SearchState& state;
  SearchStats& stats;
};

bool inside_box(int64_t x, int64_t y, int64_t z) {
  return x >= 0 && x < BOX_X && y >= 0 && y < BOX_Y && z >= 0 && z < BOX_Z;
}

// Steps in scan order from (x, y, z) to the first empty cell; false when the box is full.
bool next_empty_cell(const Board& board, int32_t& x, int32_t& y, int32_t& z) {
  while (z < BOX_Z) {
    if (board[board_index(x, y, z)] == EMPTY_CELL) return true;
    if (++x == BOX_X) {
      x = 0;
      if (++y == BOX_Y) {
        y = 0;
        ++z;
      }
    }
  }
  return false;
}

// On entry (x, y, z) is the first empty cell in scan order and `depth` pieces are on the board.
// On return the board and the used flags are as they were on entry.
void place_next(Level& level, int32_t x, int32_t y, int32_t z, int32_t depth, int32_t from,
                int32_t to) {
  ++level.stats.nodes;
  SearchState& s = level.state;
  if (depth == PIECE_COUNT) {
    ++level.stats.solutions;
    level.callback(s.board, s.placements, level.context);
    return;
  }
  for (int32_t i = from; i < to; ++i) {
    if (s.used[i]) continue;
    for (int32_t j = 0; level.table[i][j] != nullptr; ++j) {
      const Piece& orientation = *level.table[i][j];
      const int32_t n = orientation.count;
      int32_t cx[MAX_PIECE_CUBES], cy[MAX_PIECE_CUBES], cz[MAX_PIECE_CUBES];
      bool fits = true;
      cx[0] = x;
      cy[0] = y;
      cz[0] = z;
      for (int32_t k = 1; k < n && fits; ++k) {
        const Cube& cube = *orientation.cubes[k];
        const int64_t kx = int64_t{x} + cube.x, ky = int64_t{y} + cube.y, kz = int64_t{z} + cube.z;
        fits = inside_box(kx, ky, kz);
        if (!fits) break;
        cx[k] = static_cast<int32_t>(kx);
        cy[k] = static_cast<int32_t>(ky);
        cz[k] = static_cast<int32_t>(kz);
        fits = s.board[board_index(cx[k], cy[k], cz[k])] == EMPTY_CELL;
      }
      if (!fits) continue;
      s.used[i] = 1;
      for (int32_t k = 0; k < n; ++k) s.board[board_index(cx[k], cy[k], cz[k])] = i;
      int32_t nx = x, ny = y, nz = z;
      const bool room = next_empty_cell(s.board, nx, ny, nz);
      s.placements[depth] = {i, j};
      // A full box below the last depth holds no solution.
      if (room || depth + 1 == PIECE_COUNT) place_next(level, nx, ny, nz, depth + 1, 0, PIECE_COUNT);
      for (int32_t k = 0; k < n; ++k) s.board[board_index(cx[k], cy[k], cz[k])] = EMPTY_CELL;
      s.used[i] = 0;
    }
  }
}

}  // namespace

SearchStats reference_search_solutions(const OrientationTable table, SolutionCallback callback,
                                       void* context, int32_t from, int32_t to) {
  SearchStats stats;
  if (!searchable_table(table)) return stats;
  SearchState state;
  state.board.fill(EMPTY_CELL);
  Level level{table, callback, context, state, stats};
  if (from < 0) from = 0;
  if (to > PIECE_COUNT) to = PIECE_COUNT;
  place_next(level, 0, 0, 0, 0, from, to);
  assert(std::all_of(state.board.begin(), state.board.end(),
                     [](int32_t cell) { return cell == EMPTY_CELL; }));
  return stats;
}
