#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "run/thread_budget.h"

// Counts with twelve workers, worker i standing for the solutions with piece i on the first cell;
// at most n threads search at a time under the user's thread budget (-1 means 12; 0 and values
// below -1 give no budget, so twelve search at once). Solution lines, with a stream, are numbered
// per worker and come in solution order within each worker. Returns the sum of the workers'
// counts. The table is only read.
//
// The work is split into many small parts (search_parts.h), taken one after another from one
// queue by whichever searching thread is free, so that no thread idles while another still has a
// long part to search. With lines each worker's parts are taken in its order, the worker with the
// most work left first; a count's parts (the largest some 0.1 % of the work) in any order. Every
// table, buffer and queue is made here before the first thread starts, and the threads allocate
// nothing: with lines, the room this holds is one sort buffer per thread (SORTED_SUBTREE_KEYS
// keys, 1 MiB) and the held solutions' pool (held_lines.h, 6 MiB). Should starting the threads
// fail with an exception (memory running out), the started ones are stopped and joined before it
// leaves; a thread that cannot be started has its share searched here.
int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream);

// How count_solutions_parallel starts its threads: start_thread unless a test puts another in
// its place, to make starts fail.
using ThreadStarter = ThreadHandle (*)(ThreadRoutine routine, void* argument);
void use_thread_starter(ThreadStarter starter);
