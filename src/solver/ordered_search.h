#pragma once

#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "solver/box.h"

// The ordered search: the one whose order is the order of solution lines. It fills the first
// empty cell in scan order at every level, trying the free pieces by ascending index and each
// piece's orientations in list order, so solutions come in the order SolutionCallback states;
// runs that print solutions or write them to files depend on that order, and the faster searches
// (packing_search.h, sorted_search.h) are checked against it. It can search the whole box, the
// subtrees below the first pieces of a path, or list those paths to split the work.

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
// made at depth d. Reports nothing for a prefix that replay_prefix (box_cells.h) refuses. The
// solutions of all subtrees at one depth, taken in depth-first order, are those of the full
// search, in its order.
SearchStats search_subtree(const OrientationTable table, SolutionCallback callback, void* context,
                           const Placement* prefix, int32_t length);

// The cell masks (bit x + 3y + 12z for cell (x, y, z)) of the pieces that the first `length`
// placements of a path put on the board, by piece index, 0 for every other piece; false, with all
// masks 0, for a prefix that replay_prefix refuses, as search_subtree would.
bool path_cells(const OrientationTable table, const Placement* prefix, int32_t length,
                uint64_t* cells);

// The paths of the first `depth` levels that fit, in depth-first order: the roots of the subtrees
// that search_subtree takes, for splitting or sampling the search.
std::vector<std::vector<Placement>> subtree_roots(const OrientationTable table, int32_t depth);
