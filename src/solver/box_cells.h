#pragma once

#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "solver/box.h"

// The box as one 64-bit word with a bit per cell in scan order, bit x + 3y + 12z; the four bits
// above the box (60-63) stand for a wall. What the ordered, packing and sorted searches share: the
// cell masks of placed orientations, the replay of a path prefix, and the tests that cut branches
// holding no packing.

constexpr Cells BOX_MASK = (Cells{1} << BOX_CELLS) - 1;
constexpr Cells WALL = ~BOX_MASK;
constexpr Cells FULL = ~Cells{0};
constexpr uint32_t ALL_PIECES = (uint32_t{1} << PIECE_COUNT) - 1;
constexpr int32_t STEP_Y = BOX_X;
constexpr int32_t STEP_Z = BOX_X * BOX_Y;

template <typename Predicate>
constexpr Cells cells_where(Predicate keep) {
  Cells cells = 0;
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x)
        if (keep(x, y, z)) cells |= Cells{1} << scan_index(x, y, z);
  return cells;
}

constexpr Cells NOT_LAST_X = cells_where([](int32_t x, int32_t, int32_t) { return x < BOX_X - 1; });
constexpr Cells NOT_FIRST_X = cells_where([](int32_t x, int32_t, int32_t) { return x > 0; });
constexpr Cells NOT_LAST_Y = cells_where([](int32_t, int32_t y, int32_t) { return y < BOX_Y - 1; });
constexpr Cells NOT_FIRST_Y = cells_where([](int32_t, int32_t y, int32_t) { return y > 0; });

// True when some empty cell of the box has no empty face neighbour.
inline bool has_isolated_cell(Cells occupied) {
  const Cells empty = ~occupied & BOX_MASK;
  const Cells with_neighbour = ((empty >> 1) & NOT_LAST_X) | ((empty << 1) & NOT_FIRST_X) |
                               ((empty >> STEP_Y) & NOT_LAST_Y) |
                               ((empty << STEP_Y) & NOT_FIRST_Y) | (empty >> STEP_Z) |
                               (empty << STEP_Z);
  return (empty & ~with_neighbour) != 0;
}

// The cells of an orientation with its first cube on (x, y, z); false when one lies outside.
bool placed_cells(const Piece& orientation, int32_t x, int32_t y, int32_t z, Cells& cells);

// One placement of an orientation: the cells it covers and its index in its piece's list.
struct Fit {
  Cells cells;
  int32_t orientation;
};

// Every orientation of every piece placed with its first cube on every cell, kept where it lies
// inside the box: the fits of piece i on cell c are [fits_begin(c, i), fits_end(c, i)), in
// orientation order.
struct FitTable {
  std::vector<Fit> fits;
  uint32_t first_fit[BOX_CELLS][PIECE_COUNT + 1] = {};

  const Fit* fits_begin(int32_t cell, int32_t piece) const {
    return fits.data() + first_fit[cell][piece];
  }
  const Fit* fits_end(int32_t cell, int32_t piece) const {
    return fits.data() + first_fit[cell][piece + 1];
  }
};

// Fills the fit table of a searchable table.
void fill_fit_table(const OrientationTable table, FitTable& fit_table);

// The first `depth` levels of a path of the ordered search: placements[d] covers cells[d], the
// first empty cell in scan order once d pieces were on the board.
struct PathPrefix {
  Placement placements[PIECE_COUNT];
  Cells cells[PIECE_COUNT];
  Cells occupied = WALL;
  uint32_t free_pieces = ALL_PIECES;
  int32_t depth = 0;
};

// Replays the first `length` placements of a path on a fit table, as every search that starts
// below a prefix takes it. False, with `path` unspecified, when the ordered search could not have
// made them: a length outside [0, PIECE_COUNT], a placement that names no free piece or no
// orientation of it, one that does not fit on its cell, or a box filled before the last piece.
bool replay_prefix(const FitTable& fits, const Placement* prefix, int32_t length, PathPrefix& path);

// The board on which placements[d] covers cells[d], for each of the twelve d; a cell that none
// covers stays EMPTY_CELL.
Board board_of(const Cells* cells, const Placement* placements);

// True when every packing of this searchable table fills the box and no cell can be covered but
// from a face neighbour: twelve pieces whose orientations each hold the same number of at least
// two distinct, face-connected cubes, sixty in all. Then a packing is an exact cover of the box,
// and an empty cell without an empty neighbour ends a branch.
bool packings_fill_box(const OrientationTable table);
