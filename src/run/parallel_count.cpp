#include "run/parallel_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "run/held_lines.h"
#include "run/part_queue.h"
#include "run/solution_lines.h"
#include "run/thread_budget.h"
#include "solver/progress.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"

namespace {

// Runs the routine on each slot, in order, a thread each, with stack_times the usual stack; one
// that cannot have a thread runs here, so no part is left out. No thread outlives this call: every
// started one is joined, and the first failure, here or on a thread, is rethrown once all have
// ended.
template <typename Slot>
void run_threads(unsigned (*routine)(void*), std::vector<Slot>& slots, std::size_t stack_times) {
  std::vector<ThreadHandle> handles(slots.size());
  std::exception_ptr failure;
  try {
    for (std::size_t at = 0; at < slots.size(); ++at) {
      handles[at] = start_thread(routine, &slots[at], stack_times);
      if (!handles[at].started) routine(&slots[at]);
    }
  } catch (...) {
    failure = std::current_exception();
    request_stop();
  }
  for (ThreadHandle& handle : handles)
    if (std::exception_ptr ended = join_thread(handle); ended && !failure) failure = ended;
  if (failure) std::rethrow_exception(failure);
}

// At most this many slots search a count or a listing, however large N.
constexpr int32_t MAX_SLOTS = 64;

// Joins the budget and answers how many slots search: N (at most MAX_SLOTS), else one per piece
// that can cover the first cell.
template <typename Cells>
int32_t join_budget(const PuzzleTables<Cells>& tables, int32_t threads) {
  const auto firsts = static_cast<int32_t>(first_cell_pieces(tables).size());
  create_worker_semaphore(threads == -1 ? firsts : threads);
  return threads > 0 ? std::min(threads, MAX_SLOTS) : std::max(firsts, 1);
}

// A parallel count is cut into this many parts or more (a level more where fewer), so that the
// last part a slot takes is a small share of the work however the parts vary; a level more is
// not cut when it would make more than PARTS_MOST, to bound the room they take. The slots take
// them in spread_order, so that the share of them counted is an estimate of the share of the work
// (the parts of a search differ a hundredfold, its early ones the heavy ones).
constexpr std::size_t PARTS_ENOUGH = 4096;
constexpr std::size_t PARTS_MOST = 100000;
// A count on one thread starts from the deepest split of at most PROGRESS_PARTS parts (at least
// the roots), counted one after another in search order, so that the progress line moves part by
// part while a small puzzle pays nothing for parts: the count's own roots may be as few as two.
// Once it has searched for FINE_AFTER, what is left is counted from the parallel count's parts,
// in an order spread evenly over the search (a fixed shuffle): the parts of a search differ a
// hundredfold and its early ones are the heavy ones, so only parts in such an order make the
// share of them counted an estimate of the share of the work that settles as the count goes on.
constexpr std::size_t PROGRESS_PARTS = 200;
constexpr auto FINE_AFTER = std::chrono::milliseconds(500);
// The units of progress of a part of the first split: fine enough to share among its fine parts.
constexpr uint64_t PROGRESS_UNITS = uint64_t{1} << 20;

// The parts first ... first + n - 1 in an order spread evenly over the search, by a fixed shuffle:
// the same for every run of a puzzle.
std::vector<std::size_t> spread_order(std::size_t first, std::size_t n) {
  constexpr uint64_t SEED = 28;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), first);
  std::shuffle(order.begin(), order.end(), std::mt19937_64(SEED));
  return order;
}

// Whether the path of part `k` of `parts` begins with that of part `c` of `within`.
template <typename Cells>
bool part_below(const PuzzleCountParts<Cells>& parts, std::size_t k,
                const PuzzleCountParts<Cells>& within, std::size_t c) {
  const std::size_t begin = k == 0 ? 0 : parts.ends[k - 1];
  const std::size_t within_begin = c == 0 ? 0 : within.ends[c - 1];
  const std::size_t depth = within.ends[c] - within_begin;
  if (parts.ends[k] - begin < depth) return false;
  return std::equal(within.paths.begin() + static_cast<std::ptrdiff_t>(within_begin),
                    within.paths.begin() + static_cast<std::ptrdiff_t>(within.ends[c]),
                    parts.paths.begin() + static_cast<std::ptrdiff_t>(begin),
                    [](const FilledPiece<Cells>& a, const FilledPiece<Cells>& b) {
                      return a.kind == b.kind && a.cells == b.cells;
                    });
}

// The number of parts of `fine` below the first `counted` parts of `coarse`, a split of the same
// tables no deeper: both are in search order, so those parts come first in `fine`.
template <typename Cells>
std::size_t fine_parts_below(const PuzzleCountParts<Cells>& coarse, std::size_t counted,
                             const PuzzleCountParts<Cells>& fine) {
  std::size_t k = 0;
  for (std::size_t c = 0; c < counted; ++c)
    while (k < fine.ends.size() && part_below(fine, k, coarse, c)) ++k;
  return k;
}

template <typename Cells>
struct SplitCount {
  const PuzzleTables<Cells>* tables;
  const PuzzleCountParts<Cells>* parts;
  std::vector<std::size_t> order;  // of the parts, spread_order
  std::atomic<std::size_t> next{0};
};

// A counting slot, with its memo made before any slot starts.
template <typename Cells>
struct CountSlot {
  SplitCount<Cells>* run;
  SolutionCount count;
  PuzzleCountMemo<Cells> memo;
};

// A searching slot: waits for a count of the budget, then counts the next part until none is
// left. A slot given up for a stop request holds nothing: nothing may be searched under it.
template <typename Cells>
unsigned count_slot(void* argument) {
  auto& slot = *static_cast<CountSlot<Cells>*>(argument);
  const WorkerSlot budget;
  if (stop_requested()) return 0;
  SplitCount<Cells>& run = *slot.run;
  while (!stop_requested()) {
    const std::size_t k = run.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= run.order.size()) break;
    slot.count += count_puzzle_part(*run.tables, *run.parts, run.order[k], &slot.memo);
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

template <typename Cells>
SolutionCount count_on_slots(const PuzzleTables<Cells>& tables, int32_t threads) {
  const PuzzleCountParts<Cells> parts = split_puzzle_count(tables, PARTS_ENOUGH, PARTS_MOST);
  const int32_t slot_count = join_budget(tables, threads);
  run_progress().planned.fetch_add(parts.ends.size(), std::memory_order_relaxed);
  SplitCount<Cells> run{&tables, &parts, spread_order(0, parts.ends.size())};
  std::vector<CountSlot<Cells>> slots(static_cast<std::size_t>(slot_count),
                                      CountSlot<Cells>{&run, 0, make_count_memo(tables)});
  run_threads(count_slot<Cells>, slots, search_stack_times<Cells>());
  // Every count is read only after its slot has been joined.
  return std::accumulate(
      slots.begin(), slots.end(), SolutionCount{0},
      [](SolutionCount sum, const CountSlot<Cells>& slot) { return sum + slot.count; });
}

// A parallel listing is cut into parts of at most about 1/LINE_SPLIT_SHARE of the work each,
// so that the last parts end close together.
constexpr uint64_t LINE_SPLIT_SHARE = 200;
// The slots' key buffers share this room (each at most the one-thread listing's), so that a
// listing's memory does not grow with its slots.
constexpr std::size_t LIST_KEY_BYTES = std::size_t{16} << 20;

template <typename Cells>
struct SplitListing {
  const PuzzleTables<Cells>* tables;
  const PuzzleListParts* parts;
  PartQueue* queue;
  HeldLines* held;
};

// A listing slot, with its own room for keys and lines, made before any slot starts.
template <typename Cells>
struct ListSlot {
  SplitListing<Cells>* run;
  PuzzleKeyBufferHolder keys;
  std::unique_ptr<HeldLines::WriterRoom> room;
};

// A searching slot of a listing: waits for a count of the budget, then lists the next part until
// none is left, its lines written or held in its worker's order. A slot given up for a stop
// request holds nothing: nothing may be searched under it.
template <typename Cells>
unsigned list_slot(void* argument) {
  auto& slot = *static_cast<ListSlot<Cells>*>(argument);
  const WorkerSlot budget;
  if (stop_requested()) return 0;
  SplitListing<Cells>& run = *slot.run;
  HeldLines::Writer writer{run.held, slot.room.get()};
  for (int32_t p; !stop_requested() && (p = run.queue->take()) >= 0;) {
    run.held->begin(writer, p);
    sorted_list_puzzle_part(*run.tables, *run.parts, static_cast<std::size_t>(p),
                            HeldLines::add<Cells>, &writer, *slot.keys);
    run.held->finish(writer);
    run_progress().done.fetch_add(run.queue->weight(p), std::memory_order_relaxed);
  }
  return 0;
}

template <typename Cells>
uint64_t list_on_slots(const PuzzleTables<Cells>& tables, int32_t threads, std::ostream& stream) {
  const PuzzleListParts parts = split_puzzle_listing(tables, LINE_SPLIT_SHARE);
  PartQueue queue(parts.worker, parts.weight);
  HeldLines held(parts.worker, tables.piece_count, stream);
  const int32_t slot_count = join_budget(tables, threads);
  run_progress().planned.fetch_add(queue.total(), std::memory_order_relaxed);
  SplitListing<Cells> run{&tables, &parts, &queue, &held};
  std::vector<ListSlot<Cells>> slots(static_cast<std::size_t>(slot_count));
  const std::size_t key_bytes = std::min(PUZZLE_KEY_BYTES, LIST_KEY_BYTES / slots.size());
  for (ListSlot<Cells>& slot : slots) {
    slot.run = &run;
    slot.keys = make_puzzle_key_buffer(tables, 0, key_bytes);
    slot.room = held.make_room();
  }
  run_threads(list_slot<Cells>, slots, search_stack_times<Cells>());
  // Every worker's lines are read only after every slot has been joined.
  uint64_t sum = 0;
  for (int32_t w = 0; w < tables.piece_count; ++w) sum += held.written(w);
  return sum;
}

// The context of a one-thread listing: its own counter, numbering the lines.
template <typename Cells>
struct Lines {
  const PuzzleTables<Cells>& tables;
  std::ostream& stream;
  uint64_t count = 0;
};

template <typename Cells>
void write_line(const Placement* placements, const Cells*, void* context) {
  auto& lines = *static_cast<Lines<Cells>*>(context);
  write_solution_line(lines.stream, ++lines.count, placements, lines.tables.piece_count);
}

}  // namespace

template <typename Cells>
SolutionCount count_in_parts(const PuzzleTables<Cells>& tables, int32_t threads) {
  if (threads != 0) return count_on_slots(tables, threads);
  return count_on_this_thread(tables, FINE_AFTER, SIZE_MAX);
}

template <typename Cells>
SolutionCount count_on_this_thread(const PuzzleTables<Cells>& tables,
                                   std::chrono::nanoseconds fine_after, std::size_t fine_from) {
  const auto start = std::chrono::steady_clock::now();
  const PuzzleCountParts<Cells> parts = split_puzzle_count(tables, PROGRESS_PARTS, PROGRESS_PARTS);
  run_progress().planned.fetch_add(parts.ends.size() * PROGRESS_UNITS, std::memory_order_relaxed);
  PuzzleCountMemo<Cells> memo = make_count_memo(tables);
  SolutionCount count = 0;
  std::size_t k = 0;
  for (; k < parts.ends.size() && !stop_requested(); ++k) {
    if (k >= fine_from || std::chrono::steady_clock::now() - start >= fine_after) break;
    count += count_puzzle_part(tables, parts, k, &memo);
    run_progress().done.fetch_add(PROGRESS_UNITS, std::memory_order_relaxed);
  }
  if (k == parts.ends.size() || stop_requested()) return count;
  // The rest, from the fine parts below the parts not yet counted, each with an even share of
  // their progress units.
  const PuzzleCountParts<Cells> fine = split_puzzle_count(tables, PARTS_ENOUGH, PARTS_MOST);
  const std::size_t below = fine_parts_below(parts, k, fine);
  const std::vector<std::size_t> rest = spread_order(below, fine.ends.size() - below);
  uint64_t units = (parts.ends.size() - k) * PROGRESS_UNITS;
  for (std::size_t j = 0; j < rest.size() && !stop_requested(); ++j) {
    count += count_puzzle_part(tables, fine, rest[j], &memo);
    const uint64_t share = units / (rest.size() - j);
    run_progress().done.fetch_add(share, std::memory_order_relaxed);
    units -= share;
  }
  return count;
}

template <typename Cells>
uint64_t list_in_parts(const PuzzleTables<Cells>& tables, int32_t threads, std::ostream& stream) {
  if (threads != 0) return list_on_slots(tables, threads, stream);
  Lines<Cells> lines{tables, stream};
  run_progress().planned.fetch_add(sorted_puzzle_work(tables, -1), std::memory_order_relaxed);
  sorted_list_puzzle_solutions(tables, -1, write_line<Cells>, &lines);
  return lines.count;
}

#define KELM_PARTS_FOR(Cells)                                                         \
  template SolutionCount count_in_parts(const PuzzleTables<Cells>&, int32_t);         \
  template SolutionCount count_on_this_thread(const PuzzleTables<Cells>&,             \
                                              std::chrono::nanoseconds, std::size_t); \
  template uint64_t list_in_parts(const PuzzleTables<Cells>&, int32_t, std::ostream&);
KELM_FOR_EACH_CELLS(KELM_PARTS_FOR)
