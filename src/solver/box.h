#pragma once

#include <array>
#include <cstdint>

// The box and the words every search speaks about it: its sizes, the board a solution is reported
// on, the placement made at one depth, the callback that receives a solution, and the two ways of
// numbering the cells. It builds on nothing, so that any layer may name a cell or a placement
// without taking in a search.

// The box: 3 cells along x, 4 along y, 5 along z, coordinates from 0.
constexpr int32_t BOX_X = 3;
constexpr int32_t BOX_Y = 4;
constexpr int32_t BOX_Z = 5;
constexpr int32_t BOX_CELLS = BOX_X * BOX_Y * BOX_Z;
constexpr int32_t PIECE_COUNT = 12;
// The most cubes a piece may have; tables with larger pieces are refused.
constexpr int32_t MAX_PIECE_CUBES = 6;
constexpr int32_t EMPTY_CELL = -1;

// A board holds one int per cell: EMPTY_CELL, or the table index of the piece covering it. Its
// memory order has z fastest, which is not the scan order (x fastest, then y, then z) in which the
// search fills the box.
constexpr int32_t board_index(int32_t x, int32_t y, int32_t z) {
  return x * BOX_Y * BOX_Z + y * BOX_Z + z;
}
using Board = std::array<int32_t, BOX_CELLS>;

// A set of cells as one 64-bit word with a bit per cell in scan order, bit x + 3y + 12z.
using Cells = uint64_t;

// The position of cell (x, y, z) in scan order, which is its bit in Cells.
constexpr int32_t scan_index(int32_t x, int32_t y, int32_t z) {
  return x + BOX_X * (y + BOX_Y * z);
}

struct BoxCoordinates {
  int32_t x;
  int32_t y;
  int32_t z;
};

// The inverse of scan_index, for an index in [0, BOX_CELLS).
constexpr BoxCoordinates scan_coordinates(int32_t index) {
  return {index % BOX_X, index / BOX_X % BOX_Y, index / (BOX_X * BOX_Y)};
}

// The choice made at one depth: a piece index into the table and an orientation index into that
// piece's list. Both are -1 until the depth is first used.
struct Placement {
  int32_t piece = -1;
  int32_t orientation = -1;
  bool operator==(const Placement&) const = default;
};

// Called once per solution, synchronously on the searching thread, in depth-first order: at each
// depth by ascending piece index, for one piece by ascending orientation. placements[d] is the
// piece that covers the d-th cell filled, the first empty cell in scan order when d pieces were
// on the board. Board and placements are valid during the call only.
using SolutionCallback = void (*)(const Board& board, const Placement* placements, void* context);
