#include "run/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <numeric>
#include <vector>

#include "run/count.h"
#include "run/held_lines.h"
#include "run/part_queue.h"
#include "run/search_parts.h"
#include "solver/packing_search.h"
#include "solver/prepare.h"
#include "solver/progress.h"
#include "solver/sorted_search.h"
#include "solver/stop.h"

namespace {

ThreadStarter thread_starter = start_thread;

// A subtree whose weight passes this share of the whole is cut once more, so that the built-in
// set's lines come in parts of at most about 1/120 of the work and twelve threads end within a
// small part of one another. Cutting costs work (the second placement is forced where the packing
// search would branch elsewhere): measured on -threads 12 -verbose, a share of 60 took 6.0 s,
// 120 took 5.0 s, 240 took 5.3 to 8.0 s.
constexpr uint64_t LINE_SPLIT_SHARE = 120;

// What the threads of one run share; all of it is made before the first thread starts and, but
// for the queue and the held lines, only read by them.
struct Run {
  OrientationTable prepared = nullptr;
  const PackingTables* packing = nullptr;      // set: count parts by count_packings
  const SortedSearchTables* sorted = nullptr;  // set: line parts with lines; else by counting
  CountParts count_parts;
  std::vector<LinePart> line_parts;
  std::unique_ptr<PartQueue> line_queue;
  HeldLines* held = nullptr;

  // The count parts are taken in order; they are too small to need an order of their own.
  std::atomic<std::size_t> next_count_part{0};
};

// One searching thread: its own key buffer, room for lines and count.
struct Slot {
  Run* run = nullptr;
  SortedKeyBufferHolder keys;
  std::unique_ptr<HeldLines::WriterRoom> room;
  int32_t count = 0;
  ThreadHandle handle;
};

void search_count_parts(Run& run, Slot& slot) {
  uint64_t count = 0;
  uint64_t cells[PIECE_COUNT] = {};
  while (!stop_requested()) {
    const std::size_t k = run.next_count_part.fetch_add(1, std::memory_order_relaxed);
    if (k >= run.count_parts.parts.size()) break;
    for (int32_t j = 0; j < COUNT_PART_PIECES; ++j)
      cells[run.count_parts.pieces[j]] = run.count_parts.parts[k].cells[j];
    count += count_packings(*run.packing, cells);
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
  }
  slot.count = static_cast<int32_t>(count);
}

void search_line_parts(Run& run, Slot& slot) {
  CountContext context{&slot.count, nullptr};
  HeldLines::Writer writer{run.held, slot.room.get()};
  for (int32_t p; !stop_requested() && (p = run.line_queue->take()) >= 0;) {
    const LinePart& part = run.line_parts[static_cast<std::size_t>(p)];
    if (run.held != nullptr) {
      run.held->begin(writer, p);
      sorted_search_subtree(*run.sorted, HeldLines::add, &writer, part.prefix, part.length,
                            *slot.keys);
      run.held->finish(writer);
    } else {
      search_subtree(run.prepared, print_solution_line, &context, part.prefix, part.length);
    }
    run_progress().done.fetch_add(part.weight, std::memory_order_relaxed);
  }
}

// A searching thread: waits for a count of the budget, searches parts until none is left, gives
// the count back. A slot that a stop request ends while it waits searches nothing.
unsigned slot_main(void* argument) {
  auto& slot = *static_cast<Slot*>(argument);
  const WorkerSlot budget;
  if (stop_requested()) return 0;
  if (slot.run->packing != nullptr)
    search_count_parts(*slot.run, slot);
  else
    search_line_parts(*slot.run, slot);
  return 0;
}

void plan_line_parts(Run& run) {
  run.line_parts = make_line_parts(run.prepared, LINE_SPLIT_SHARE);
  std::vector<int32_t> part_worker(run.line_parts.size());
  std::vector<uint64_t> weight(run.line_parts.size());
  for (std::size_t p = 0; p < run.line_parts.size(); ++p) {
    part_worker[p] = run.line_parts[p].worker;
    weight[p] = run.line_parts[p].weight;
  }
  run.line_queue = std::make_unique<PartQueue>(part_worker, weight);
  run_progress().planned.fetch_add(run.line_queue->total(), std::memory_order_relaxed);
}

// Starts a thread per slot; one that cannot be started has its share searched on this thread.
void run_slots(std::vector<Slot>& slots) {
  std::exception_ptr failure;
  try {
    for (Slot& slot : slots) slot.handle = thread_starter(slot_main, &slot);
    for (Slot& slot : slots)
      if (!slot.handle.started) slot_main(&slot);
  } catch (...) {
    failure = std::current_exception();
    request_stop();
  }
  // No thread outlives the slots and the tables it reads: every started one is joined first, and
  // the first failure, here or on a thread, is reported once all have ended.
  for (Slot& slot : slots)
    if (std::exception_ptr ended = join_thread(slot.handle); ended && !failure) failure = ended;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

int32_t count_solutions_parallel(const OrientationTable table, int32_t n, std::ostream* stream) {
  if (n == -1) n = PIECE_COUNT;
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  // Everything the workers search with is built here, before any of them starts, and only read
  // by them: a worker allocates nothing.
  Run run;
  run.prepared = prepared.get();
  PackingTablesHolder packing;
  SortedSearchTablesHolder sorted;
  if (stream == nullptr && packing_search_takes(run.prepared)) {
    packing = make_packing_tables(run.prepared);
    run.packing = packing.get();
    run.count_parts = make_count_parts(run.prepared);
    run_progress().planned.fetch_add(run.count_parts.parts.size(), std::memory_order_relaxed);
  } else {
    if (stream != nullptr) sorted = make_sorted_search_tables(run.prepared);
    run.sorted = sorted.get();
    plan_line_parts(run);
  }

  // Each worker numbers its own lines, in the held lines.
  std::unique_ptr<HeldLines> held;
  if (stream != nullptr) {
    std::vector<int32_t> part_worker(run.line_parts.size());
    std::transform(run.line_parts.begin(), run.line_parts.end(), part_worker.begin(),
                   [](const LinePart& part) { return part.worker; });
    held = std::make_unique<HeldLines>(part_worker, PIECE_COUNT, *stream);
    run.held = held.get();
  }

  create_worker_semaphore(n);
  std::vector<Slot> slots(static_cast<std::size_t>(n > 0 ? std::min(n, PIECE_COUNT) : PIECE_COUNT));
  for (Slot& slot : slots) {
    slot.run = &run;
    if (run.sorted != nullptr) slot.keys = make_sorted_key_buffer();
    if (run.held != nullptr) slot.room = run.held->make_room();
  }
  run_slots(slots);

  // Every count is read only after its thread has been joined.
  int32_t sum = 0;
  for (int32_t w = 0; held != nullptr && w < PIECE_COUNT; ++w)
    sum += static_cast<int32_t>(held->written(w));
  sum = std::accumulate(slots.begin(), slots.end(), sum,
                        [](int32_t total, const Slot& slot) { return total + slot.count; });
  return sum;
}

void use_thread_starter(ThreadStarter starter) {
  thread_starter = starter;
}
