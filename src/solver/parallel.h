#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "solver/count.h"

// What one worker is given: its own counter (through the context), the shared prepared table,
// which every worker only reads, and the piece it puts on the first cell.
struct WorkerTask {
  CountContext context;
  OrientationTable table;
  int32_t first_piece;
};

// Counts with twelve workers, worker i searching the solutions with piece i on the first cell;
// at most n of them search at a time under the user's thread budget (-1 means 12; 0 and values
// below -1 give no budget, so all twelve search at once). Solution lines, with a stream, are
// numbered per worker. Returns the sum of the workers' counts. The table is only read.
int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream);

// One worker: waits for a count of the budget, searches its part, gives the count back. A worker
// that a stop request ends while it waits searches nothing.
unsigned worker_main(void* task);
