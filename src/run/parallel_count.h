#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "solver/puzzle_tables.h"
#include "solver/solution_count.h"

// The count and the listing of a puzzle on its tables, in parts, on the calling thread or on
// slots under the user's thread budget (thread_budget.h). `threads` is 0 for the calling thread
// alone, N for at most N searching at a time, -1 for as many as there are pieces that can cover
// the first cell. Every part, queue, memo, buffer and slot is made before the first thread
// starts, and the slots allocate nothing. No thread outlives a call: every started one is joined,
// and the first failure, here or on a slot, is rethrown once all have ended; a slot that cannot
// have a thread has its share searched here. A stop request (stop.h) ends the search early.

// The number of classes, on tables for counting (make_count_tables): from many small parts taken
// from one queue by the slots; on the calling thread by count_on_this_thread, switching to the
// fine parts after half a second.
template <typename Cells>
SolutionCount count_in_parts(const PuzzleTables<Cells>& tables, int32_t threads);

// The count on the calling thread, part by part, so that the progress line moves: the parts of a
// first split of at most a few hundred, in search order, until `fine_after` has passed since the
// start or `fine_from` of them are counted; then the rest, below the parts not yet counted, from
// the many small parts of the parallel count, in an order spread evenly over the search.
template <typename Cells>
SolutionCount count_on_this_thread(const PuzzleTables<Cells>& tables,
                                   std::chrono::nanoseconds fine_after, std::size_t fine_from);

// Writes the solution lines (solution_lines.h) of tables for listing (make_list_tables) and
// returns their number. On the calling thread they come in the order of the ordered search,
// numbered from 1. On slots, worker i stands for the solutions with piece i on the first cell and
// numbers its own lines from 1, in the order of the one-thread listing; the parts come from one
// queue and each worker's lines wait until its earlier parts are written (held_lines.h).
template <typename Cells>
uint64_t list_in_parts(const PuzzleTables<Cells>& tables, int32_t threads, std::ostream& stream);
