#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "run/count.h"
#include "solver/packing_search.h"
#include "solver/sorted_search.h"

// What one worker is given: its own counter (through the context), the shared prepared table,
// the piece it puts on the first cell, and the shared tables it searches with: for a count
// without lines those of the packing search, for solution lines those of the sorted search
// (where neither is set, the worker runs the ordered search). Workers only read what they share.
struct WorkerTask {
  CountContext context;
  OrientationTable table;
  int32_t first_piece;
  const PackingTables* packing;
  const SortedSearchTables* sorted;
};

// Counts with twelve workers, worker i searching the solutions with piece i on the first cell;
// at most n of them search at a time under the user's thread budget (-1 means 12; 0 and values
// below -1 give no budget, so all twelve search at once). Solution lines, with a stream, are
// numbered per worker. Workers are started largest part first (by the planned work of their
// part), so that under a small budget the longest part is not left to the end. Returns the sum of
// the workers' counts. The table is only read.
int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream);

// One worker: waits for a count of the budget, searches its part, gives the count back. A worker
// that a stop request ends while it waits searches nothing.
unsigned worker_main(void* task);
