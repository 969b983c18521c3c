#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pieces/orientations.h"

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

// The choice made at one depth: a piece index into the table and an orientation index into that
// piece's list. Both are -1 until the depth is first used.
struct Placement {
  int32_t piece = -1;
  int32_t orientation = -1;
  bool operator==(const Placement&) const = default;
};

// The working state of one reference search (reference_search.h), private to the searching
// thread; the other searches keep state of their own.
struct SearchState {
  uint8_t used[PIECE_COUNT] = {};
  Placement placements[PIECE_COUNT];
  Board board;
};

// Called once per solution, synchronously on the searching thread, in depth-first order: at each
// depth by ascending piece index, for one piece by ascending orientation. placements[d] is the
// piece that covers the d-th cell filled, the first empty cell in scan order when d pieces were
// on the board. Board and placements are valid during the call only.
using SolutionCallback = void (*)(const Board& board, const Placement* placements, void* context);

// What a search did: the levels it entered and the solutions it reported.
struct SearchStats {
  uint64_t nodes = 0;
  uint64_t solutions = 0;
};

// True for a table the search accepts: exactly twelve piece lists, no piece of more than
// MAX_PIECE_CUBES cubes.
bool searchable_table(const OrientationTable table);

// Packs the twelve pieces of a prepared table (every orientation's first cube at (0, 0, 0)) into
// the box in every way, calling back once per packing. Only pieces with index in [from, to) may
// cover the first cell (0, 0, 0); deeper levels allow all twelve. Searching [i, i + 1) for
// i = 0 ... 11 in turn reports the solutions of [0, 12) in the same order. A table that is not
// searchable gives no callback. Nothing is allocated once the recursion has started.
void search_solutions(const OrientationTable table, SolutionCallback callback, void* context,
                      int32_t from, int32_t to);
SearchStats search_solutions_measured(const OrientationTable table, SolutionCallback callback,
                                      void* context, int32_t from, int32_t to);

// Searches only the subtree below the first `length` levels of a path: prefix[d] is the placement
// made at depth d. Reports nothing when a placement of the prefix names no orientation of a free
// piece or does not fit on its cell. The solutions of all subtrees at one depth, taken in
// depth-first order, are those of the full search, in its order.
SearchStats search_subtree(const OrientationTable table, SolutionCallback callback, void* context,
                           const Placement* prefix, int32_t length);

// The cell masks (bit x + 3y + 12z for cell (x, y, z)) of the pieces that the first `length`
// placements of a path put on the board, by piece index, 0 for every other piece; false, with all
// masks 0, when search_subtree would report nothing for the path because of the prefix itself.
bool path_cells(const OrientationTable table, const Placement* prefix, int32_t length,
                uint64_t* cells);

// The paths of the first `depth` levels that fit, in depth-first order: the roots of the subtrees
// that search_subtree takes, for splitting or sampling the search.
std::vector<std::vector<Placement>> subtree_roots(const OrientationTable table, int32_t depth);
