#pragma once

#include <array>
#include <cstdint>

#include "pieces/orientations.h"
#include "solver/puzzle_tables.h"

// The placement search of the built-in puzzle in its plainest form, the test oracle of the
// engine: a recursive level per piece that takes the first empty cell in scan order, tries every
// free piece in every orientation of a prepared table (prepare.h) with its first cube on that
// cell, tests the other cubes against the box bounds and the board one by one, and writes and
// erases the board as it goes. Its order is the order of the solution lines, and it made the
// digest of the whole list (tests/data/verbose_lines.sha256). It shares with the engine only the
// pieces it reads and the Placement it reports; everything a fault could hide in is its own.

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

// Called once per solution, in depth-first order: at each depth by ascending piece index, for
// one piece by ascending orientation. placements[d] is the piece that covers the d-th cell
// filled. Board and placements are valid during the call only.
using SolutionCallback = void (*)(const Board& board, const Placement* placements, void* context);

// What a search did: the levels it entered and the solutions it reported.
struct SearchStats {
  uint64_t nodes = 0;
  uint64_t solutions = 0;
};

// True for a table the search accepts: exactly twelve piece lists, no piece of more than
// MAX_PIECE_CUBES cubes.
bool searchable_table(const OrientationTable table);

// Every solution of a prepared table with a piece of index in [from, to) on the first cell.
SearchStats reference_search_solutions(const OrientationTable table, SolutionCallback callback,
                                       void* context, int32_t from, int32_t to);

// Only the subtree below the first `length` placements of a path (prefix[d] made at depth d);
// nothing for a prefix that does not fit.
SearchStats reference_search_subtree(const OrientationTable table, SolutionCallback callback,
                                     void* context, const Placement* prefix, int32_t length);
