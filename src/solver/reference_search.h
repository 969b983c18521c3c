#pragma once

#include <cstdint>

#include "solver/box.h"
#include "solver/ordered_search.h"

// The placement search in its plainest form: a recursive level per piece that takes the first
// empty cell in scan order, tries every free piece in every orientation with its first cube on
// that cell, tests the other cubes against the box bounds and the board one by one, and writes
// and erases the board as it goes. It reports exactly what search_solutions reports, in the same
// order, and is kept as the yardstick for it: the tests compare the two solution by solution and
// the benchmarks measure one against the other.
//
// What it shares with the searches it checks is the box vocabulary (box.h: the sizes, board_index,
// Board, Placement, SolutionCallback), the pieces it reads, SearchStats, and searchable_table,
// which only decides whether a table is searched at all and is tested on its own. Everything a
// fault could hide in is its own: the test of a cube against the box and the board, the step to
// the next empty cell, the replay of a prefix; it uses none of their fit tables, cell masks or
// cuts.
SearchStats reference_search_solutions(const OrientationTable table, SolutionCallback callback,
                                       void* context, int32_t from, int32_t to);
SearchStats reference_search_subtree(const OrientationTable table, SolutionCallback callback,
                                     void* context, const Placement* prefix, int32_t length);
