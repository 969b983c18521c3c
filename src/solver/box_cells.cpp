/*
 * Turns placed orientations into 64-bit cell masks and works on those masks. fill_fit_table stores
 * the masks that placed_cells accepts, grouped by cell and piece, and replay_prefix looks its
 * placements up there, so the table must be filled first. The cells and placements of a full path
 * can then go to board_of, which converts scan order into board order. packings_fill_box stands
 * apart and examines the orientation table alone.
 */
#include "solver/box_cells.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

// Grows a bit set of reached cubes from cube 0 until a whole pass adds none. For n = 5 success
// means reached == 31.
bool face_connected(const Piece& piece) {
  // Distinct cubes, each reachable from the first through face neighbours.
  const int32_t n = piece.count;
  uint32_t reached = 1;
  for (int32_t grown = 1; grown != 0;) {
    grown = 0;
    for (int32_t a = 0; a < n; ++a) {
      if (!(reached >> a & 1)) continue;
      for (int32_t b = 0; b < n; ++b) {
        if (reached >> b & 1) continue;
        const Cube& p = *piece.cubes[a];
        const Cube& q = *piece.cubes[b];
        const int64_t distance = std::abs(int64_t{p.x} - q.x) + std::abs(int64_t{p.y} - q.y) +
                                 std::abs(int64_t{p.z} - q.z);
        if (distance == 0) return false;
        if (distance == 1) {
          reached |= uint32_t{1} << b;
          ++grown;
        }
      }
    }
  }
  return reached == (uint32_t{1} << n) - 1;
}

}  // namespace

void fill_fit_table(const OrientationTable table, FitTable& fit_table) {
  fit_table.fits.clear();
  for (int32_t cell = 0; cell < BOX_CELLS; ++cell) {
    const BoxCoordinates at = scan_coordinates(cell);
    for (int32_t i = 0; i < PIECE_COUNT; ++i) {
      fit_table.first_fit[cell][i] = static_cast<uint32_t>(fit_table.fits.size());
      // A null entry ends a piece's list. j counts rejected orientations too, so the stored
      // orientation numbers can have gaps and must be searched for, not used as offsets.
      for (int32_t j = 0; table[i][j] != nullptr; ++j) {
        Cells cells;
        if (placed_cells(*table[i][j], at.x, at.y, at.z, cells))
          fit_table.fits.push_back({cells, j});
      }
    }
    // One extra offset closes the last piece's range, since fits_end reads the entry at piece + 1.
    fit_table.first_fit[cell][PIECE_COUNT] = static_cast<uint32_t>(fit_table.fits.size());
  }
}

bool replay_prefix(const FitTable& fits, const Placement* prefix, int32_t length,
                   PathPrefix& path) {
  path = PathPrefix{};
  if (length < 0 || length > PIECE_COUNT) return false;
  for (int32_t d = 0; d < length; ++d) {
    const Placement p = prefix[d];
    if (p.piece < 0 || p.piece >= PIECE_COUNT || (path.free_pieces >> p.piece & 1) == 0)
      return false;
    // The lowest zero bit is the first empty cell: with cells 0 to 4 taken it is 5. The wall bits
    // are set from the start, so the result stays below 60 while a cell is empty.
    const int32_t cell = std::countr_one(path.occupied);
    const Fit* fit = std::find_if(fits.fits_begin(cell, p.piece), fits.fits_end(cell, p.piece),
                                  [p](const Fit& f) { return f.orientation == p.orientation; });
    if (fit == fits.fits_end(cell, p.piece) || (fit->cells & path.occupied) != 0) return false;
    path.placements[d] = p;
    path.cells[d] = fit->cells;
    path.occupied |= fit->cells;
    path.free_pieces &= ~(uint32_t{1} << p.piece);
    path.depth = d + 1;
    // A full box here would make the next level's cell 64, past the end of first_fit.
    if (path.occupied == FULL && path.depth < PIECE_COUNT) return false;
  }
  return true;
}

bool placed_cells(const Piece& orientation, int32_t x, int32_t y, int32_t z, Cells& cells) {
  cells = 0;
  for (int32_t k = 0; k < orientation.count; ++k) {
    // The sums are 64-bit so that adding two 32-bit coordinates cannot overflow before the range
    // test.
    int64_t cx = x, cy = y, cz = z;  // the first cube lies on (x, y, z) itself
    if (k > 0) {
      const Cube& cube = *orientation.cubes[k];
      cx += cube.x;
      cy += cube.y;
      cz += cube.z;
    }
    if (cx < 0 || cx >= BOX_X || cy < 0 || cy >= BOX_Y || cz < 0 || cz >= BOX_Z) return false;
    cells |= Cells{1} << scan_index(static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                                    static_cast<int32_t>(cz));
  }
  return true;
}

Board board_of(const Cells* cells, const Placement* placements) {
  Board board;
  board.fill(EMPTY_CELL);
  // Each round clears the lowest set bit. Bit 13, for example, is cell (1, 0, 1), which is board
  // index 21.
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    for (Cells rest = cells[d]; rest != 0; rest &= rest - 1) {
      const BoxCoordinates at = scan_coordinates(std::countr_zero(rest));
      board[board_index(at.x, at.y, at.z)] = placements[d].piece;
    }
  return board;
}

bool packings_fill_box(const OrientationTable table) {
  int32_t cubes = 0;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (table[i][0] == nullptr) return false;
    const int32_t n = table[i][0]->count;
    for (int32_t j = 0; table[i][j] != nullptr; ++j)
      if (table[i][j]->count != n || n < 2 || !face_connected(*table[i][j])) return false;
    cubes += n;
  }
  return cubes == BOX_CELLS;
}
