#include "solver/parallel.h"

#include "solver/prepare.h"
#include "solver/stop.h"
#include "solver/threads.h"

int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream) {
  if (n == -1) n = PIECE_COUNT;
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  create_worker_semaphore(n);

  int32_t counters[PIECE_COUNT];
  WorkerTask tasks[PIECE_COUNT];
  ThreadHandle handles[PIECE_COUNT];
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    counters[i] = 0;
    tasks[i] = {{&counters[i], stream}, prepared.get(), i};
    handles[i] = start_thread(worker_main, &tasks[i]);
    // A worker that cannot have a thread of its own searches here, so the sum is never short.
    if (!handles[i].started) worker_main(&tasks[i]);
  }
  // Every counter is read only after its worker has been joined.
  int32_t sum = 0;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    join_thread(handles[i]);
    sum += counters[i];
  }
  return sum;
}

unsigned worker_main(void* task) {
  auto& t = *static_cast<WorkerTask*>(task);
  const WorkerSlot slot;
  // A slot given up for a stop request holds nothing: nothing may be searched under it.
  if (stop_requested()) return 0;
  search_solutions(t.table, print_solution_line, &t.context, t.first_piece, t.first_piece + 1);
  return 0;
}
