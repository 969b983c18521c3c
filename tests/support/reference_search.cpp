#include "reference_search.h"

#include <algorithm>
#include <cassert>

namespace {

// The working state of one search.
struct SearchState {
  uint8_t used[PIECE_COUNT] = {};
  Placement placements[PIECE_COUNT];
  Board board;
};

// What every level of one search shares.
struct Search {
  const OrientationTable table;
  SolutionCallback callback;
  void* context;
  SearchState& state;
  SearchStats& stats;
};

bool inside_box(int64_t x, int64_t y, int64_t z) {
  return x >= 0 && x < BOX_X && y >= 0 && y < BOX_Y && z >= 0 && z < BOX_Z;
}

// The board cells of an orientation with its first cube on (x, y, z): the first cube is taken to
// lie on that (empty) cell, and each further cube is tested, in order, against the box and then
// the board; the first failing test rejects the orientation.
struct PlacedCells {
  int32_t count = 0;
  int32_t index[MAX_PIECE_CUBES];
};

bool fits_at(const Piece& orientation, const Board& board, int32_t x, int32_t y, int32_t z,
             PlacedCells& cells) {
  cells.count = orientation.count;
  for (int32_t k = 0; k < orientation.count; ++k) {
    int64_t cx = x, cy = y, cz = z;  // the first cube lies on (x, y, z) itself
    if (k > 0) {
      const Cube& cube = *orientation.cubes[k];
      cx += cube.x;
      cy += cube.y;
      cz += cube.z;
    }
    if (!inside_box(cx, cy, cz)) return false;
    cells.index[k] =
        board_index(static_cast<int32_t>(cx), static_cast<int32_t>(cy), static_cast<int32_t>(cz));
    if (k > 0 && board[cells.index[k]] != EMPTY_CELL) return false;
  }
  return true;
}

void put(Board& board, const PlacedCells& cells, int32_t value) {
  for (int32_t k = 0; k < cells.count; ++k) board[cells.index[k]] = value;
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
void place_next(Search& search, int32_t x, int32_t y, int32_t z, int32_t depth, int32_t from,
                int32_t to) {
  ++search.stats.nodes;
  SearchState& s = search.state;
  if (depth == PIECE_COUNT) {
    ++search.stats.solutions;
    search.callback(s.board, s.placements, search.context);
    return;
  }
  for (int32_t i = from; i < to; ++i) {
    if (s.used[i]) continue;
    for (int32_t j = 0; search.table[i][j] != nullptr; ++j) {
      PlacedCells cells;
      if (!fits_at(*search.table[i][j], s.board, x, y, z, cells)) continue;
      s.used[i] = 1;
      put(s.board, cells, i);
      int32_t nx = x, ny = y, nz = z;
      const bool room = next_empty_cell(s.board, nx, ny, nz);
      s.placements[depth] = {i, j};
      // A full box below the last depth holds no solution.
      if (room || depth + 1 == PIECE_COUNT)
        place_next(search, nx, ny, nz, depth + 1, 0, PIECE_COUNT);
      put(s.board, cells, EMPTY_CELL);  // restores the board as it was on entry
      s.used[i] = 0;
    }
  }
}

}  // namespace

bool searchable_table(const OrientationTable table) {
  if (list_length(table) != PIECE_COUNT) return false;
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    for (int32_t j = 0; table[i][j] != nullptr; ++j)
      if (table[i][j]->count > MAX_PIECE_CUBES) return false;
  return true;
}

SearchStats reference_search_subtree(const OrientationTable table, SolutionCallback callback,
                                     void* context, const Placement* prefix, int32_t length) {
  SearchStats stats;
  if (!searchable_table(table) || length < 0 || length > PIECE_COUNT) return stats;
  SearchState state;
  state.board.fill(EMPTY_CELL);
  Search search{table, callback, context, state, stats};
  int32_t x = 0, y = 0, z = 0;
  for (int32_t d = 0; d < length; ++d) {
    const Placement p = prefix[d];
    if (p.piece < 0 || p.piece >= PIECE_COUNT || state.used[p.piece] || p.orientation < 0 ||
        p.orientation >= list_length(table[p.piece]))
      return stats;
    PlacedCells cells;
    if (!fits_at(*table[p.piece][p.orientation], state.board, x, y, z, cells)) return stats;
    put(state.board, cells, p.piece);
    state.used[p.piece] = 1;
    state.placements[d] = p;
    if (!next_empty_cell(state.board, x, y, z) && d + 1 < PIECE_COUNT) return stats;
  }
  place_next(search, x, y, z, length, 0, PIECE_COUNT);
  return stats;
}

SearchStats reference_search_solutions(const OrientationTable table, SolutionCallback callback,
                                       void* context, int32_t from, int32_t to) {
  SearchStats stats;
  if (!searchable_table(table)) return stats;
  SearchState state;
  state.board.fill(EMPTY_CELL);
  Search search{table, callback, context, state, stats};
  if (from < 0) from = 0;
  if (to > PIECE_COUNT) to = PIECE_COUNT;
  place_next(search, 0, 0, 0, 0, from, to);
  assert(std::all_of(state.board.begin(), state.board.end(),
                     [](int32_t cell) { return cell == EMPTY_CELL; }));
  return stats;
}
