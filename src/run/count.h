#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "solver/ordered_search.h"

// What counting passes through the search to print_solution_line: the counter of whoever started
// the search (it outlives the search) and the stream for solution lines, or null to only count.
struct CountContext {
  int32_t* counter;
  std::ostream* stream;
};

// Counts the solutions of an unprepared table on the calling thread, writing one line per
// solution to the stream when there is one. Without a stream the number comes from the packing
// search where that takes the table (packing_search.h), and from the ordered search otherwise.
// The table is only read.
int32_t count_solutions(const OrientationTable table, std::ostream* stream);

// The counting callback. It adds one to the context's counter (outside any lock: every searching
// thread has a counter of its own) and, with a stream, writes the solution line
//   #<n> <piece><letter>.<piece><letter>...(twelve) @<ctime text, with its line end>
// numbered by that counter, and flushes it, all under one lock for the whole process, so that
// lines from several threads come out whole and in the order of their time stamps.
void print_solution_line(const Board& board, const Placement* placements, void* context);
