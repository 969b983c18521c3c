#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "solver/count.h"
#include "solver/packing_search.h"

// What one worker is given: its own counter (through the context), the shared prepared table,
// the piece it puts on the first cell, and, for a count without lines, the shared tables of the
// packing search (else null: the worker runs the ordered search). Workers only read what they
// share.
struct WorkerTask {
  CountContext context;
  OrientationTable table;
  int32_t first_piece;
  const PackingTables* packing;
};

// Counts with twelve workers, worker i searching the solutions with piece i on the first cell;
// at most n of them search at a time under the user's thread budget (-1 means 12; 0 and values
// below -1 give no budget, so all twelve search at once). Solution lines, with a stream, are
// numbered per worker. Workers are started largest part first (by the planned work of their
// part), so that under a small budget the longest part is not left to the end. Returns the sum of
// the workers' counts. The table is only read.
int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream);

// One worker: waits for a count of the budget, searches its part, gives the count back.
unsigned worker_main(void* task);
