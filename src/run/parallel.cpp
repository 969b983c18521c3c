#include "run/parallel.h"

#include <algorithm>
#include <array>
#include <exception>
#include <numeric>

#include "run/thread_budget.h"
#include "solver/prepare.h"
#include "solver/progress.h"
#include "solver/stop.h"

namespace {

// However the count ends, no worker outlives the tables and tasks that it reads: when a failure
// leaves the count early, the workers started so far are asked to stop and joined first.
class WorkersJoined {
 public:
  explicit WorkersJoined(ThreadHandle (&handles)[PIECE_COUNT]) : handles_(handles) {}
  ~WorkersJoined() {
    for (const ThreadHandle& handle : handles_)
      if (handle.started) request_stop();
    for (ThreadHandle& handle : handles_) join_thread(handle);
  }
  WorkersJoined(const WorkersJoined&) = delete;
  WorkersJoined& operator=(const WorkersJoined&) = delete;

 private:
  ThreadHandle (&handles_)[PIECE_COUNT];
};

}  // namespace

int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream) {
  if (n == -1) n = PIECE_COUNT;
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  // Everything the workers search with is built here, before any of them starts, and only read
  // by them: a worker allocates nothing.
  PackingTablesHolder packing;
  SortedSearchTablesHolder sorted;
  if (stream != nullptr)
    sorted = make_sorted_search_tables(prepared.get());
  else if (packing_search_takes(prepared.get()))
    packing = make_packing_tables(prepared.get());
  create_worker_semaphore(n);

  int32_t counters[PIECE_COUNT];
  WorkerTask tasks[PIECE_COUNT];
  std::array<uint64_t, PIECE_COUNT> work{};
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    counters[i] = 0;
    tasks[i] = {{&counters[i], stream}, prepared.get(), i, packing.get(), sorted.get()};
    if (packing) work[static_cast<std::size_t>(i)] = packing_work_first(*packing, i);
    if (sorted) work[static_cast<std::size_t>(i)] = sorted_search_work(*sorted, i, i + 1);
  }
  run_progress().planned.fetch_add(std::accumulate(work.begin(), work.end(), uint64_t{0}),
                                   std::memory_order_relaxed);
  // The largest parts start first, so that under a small budget none of them is left to the end.
  std::array<int32_t, PIECE_COUNT> order{};
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&work](int32_t a, int32_t b) {
    return work[static_cast<std::size_t>(a)] > work[static_cast<std::size_t>(b)];
  });
  ThreadHandle handles[PIECE_COUNT];
  const WorkersJoined joined(handles);
  for (const int32_t i : order) {
    handles[i] = start_thread(worker_main, &tasks[i]);
    // A worker that cannot have a thread of its own searches here, so the sum is never short.
    if (!handles[i].started) worker_main(&tasks[i]);
  }
  // Every counter is read only after its worker has been joined; a worker's failure is reported
  // once all have ended.
  int32_t sum = 0;
  std::exception_ptr failure;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (std::exception_ptr ended = join_thread(handles[i]); ended && !failure) failure = ended;
    sum += counters[i];
  }
  if (failure) std::rethrow_exception(failure);
  return sum;
}

unsigned worker_main(void* task) {
  auto& t = *static_cast<WorkerTask*>(task);
  const WorkerSlot slot;
  // A slot given up for a stop request holds nothing: nothing may be searched under it.
  if (stop_requested()) return 0;
  if (t.packing != nullptr)
    *t.context.counter = static_cast<int32_t>(count_packings_first(*t.packing, t.first_piece));
  else if (t.sorted != nullptr)
    sorted_search_solutions(*t.sorted, print_solution_line, &t.context, t.first_piece,
                            t.first_piece + 1);
  else
    search_solutions(t.table, print_solution_line, &t.context, t.first_piece, t.first_piece + 1);
  return 0;
}
