#include "app/puzzle_run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <vector>

#include "pieces/piece_set.h"
#include "run/count.h"
#include "run/held_lines.h"
#include "run/parallel.h"
#include "run/part_queue.h"
#include "run/thread_budget.h"
#include "solver/count_order.h"
#include "solver/progress.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"

namespace {

bool is_builtin_box(const std::vector<Cube>& cells) {
  if (cells.size() != static_cast<std::size_t>(BOX_CELLS)) return false;
  for (int32_t k = 0; k < BOX_CELLS; ++k) {
    const BoxCoordinates at = scan_coordinates(k);
    if (compare_cubes(cells[static_cast<std::size_t>(k)], Cube(at.x, at.y, at.z)) != 0)
      return false;
  }
  return true;
}

bool is_builtin_set(const PieceList pieces) {
  const PieceListHolder builtin(parse_piece_list(PIECE_SET_TEXT));
  if (list_length(pieces) != list_length(builtin.get())) return false;
  for (int32_t i = 0; pieces[i] != nullptr; ++i)
    if (compare_pieces(*pieces[i], *builtin.get()[i]) != 0) return false;
  return true;
}

// The built-in pieces in the built-in box, turning freely, where mirroring changes nothing:
// today's searches.
bool is_builtin(const Puzzle& puzzle, const PuzzleTables& tables) {
  const bool improper = std::any_of(tables.group.begin(), tables.group.end(),
                                    [](const BitSymmetry& g) { return !g.proper; });
  return !improper && !puzzle.planar && is_builtin_box(puzzle.cells) &&
         is_builtin_set(puzzle.pieces.get());
}

// The context of a listing whose solutions become lines: its own counter, numbering them.
struct Lines {
  const PuzzleTables& tables;
  std::ostream* stream;
  uint64_t count = 0;
};

void write_line(const Placement* placements, const Cells*, void* context) {
  auto& lines = *static_cast<Lines*>(context);
  ++lines.count;
  if (lines.stream != nullptr)
    write_solution_line(*lines.stream, lines.count, placements, lines.tables.piece_count);
}

// Runs the routine on each argument, in the given order, a thread each; one that cannot have a
// thread runs here, so no part is left out. No thread outlives this call: every started one is
// joined, and the first failure, here or on a thread, is rethrown once all have ended.
template <typename Argument>
void run_threads(unsigned (*routine)(void*), std::vector<Argument>& arguments,
                 const std::vector<int32_t>& order) {
  std::vector<ThreadHandle> handles(arguments.size());
  std::exception_ptr failure;
  try {
    for (const int32_t i : order) {
      const auto at = static_cast<std::size_t>(i);
      handles[at] = start_thread(routine, &arguments[at]);
      if (!handles[at].started) routine(&arguments[at]);
    }
  } catch (...) {
    failure = std::current_exception();
    request_stop();
  }
  for (ThreadHandle& handle : handles)
    if (std::exception_ptr ended = join_thread(handle); ended && !failure) failure = ended;
  if (failure) std::rethrow_exception(failure);
}

// A parallel count without lines is cut into this many parts or more (a level more where fewer),
// so that the last part a slot takes is a small share of the work however the parts vary; a
// level more is not cut when it would make more than PARTS_MOST, to bound the room they take.
constexpr std::size_t PARTS_ENOUGH = 4096;
constexpr std::size_t PARTS_MOST = 100000;
// At most this many slots search a count or a listing, however large N.
constexpr int32_t MAX_SLOTS = 64;

struct SplitCount {
  const PuzzleTables* tables;
  const PuzzleCountParts* parts;
  std::atomic<std::size_t> next{0};
};

// A counting slot, with its memo made before any slot starts.
struct CountSlot {
  SplitCount* run;
  uint64_t count;
  PuzzleCountMemo memo;
};

// A searching slot: waits for a count of the budget, then counts the next part until none is
// left. A slot given up for a stop request holds nothing: nothing may be searched under it.
unsigned count_slot(void* argument) {
  auto& slot = *static_cast<CountSlot*>(argument);
  const WorkerSlot budget;
  if (stop_requested()) return 0;
  SplitCount& run = *slot.run;
  while (!stop_requested()) {
    const std::size_t k = run.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= run.parts->ends.size()) break;
    slot.count += count_puzzle_part(*run.tables, *run.parts, k, &slot.memo);
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

// The count in parts taken from one queue by `threads` slots (else, as for the workers with
// lines, one per piece that can cover the first cell), at most N searching at a time under the
// budget. The parts and the slots are made before the first thread starts.
uint64_t count_split(const PuzzleTables& tables, int32_t threads) {
  const PuzzleCountParts parts = split_puzzle_count(tables, PARTS_ENOUGH, PARTS_MOST);
  const auto firsts = static_cast<int32_t>(first_cell_pieces(tables).size());
  create_worker_semaphore(threads == -1 ? firsts : threads);
  run_progress().planned.fetch_add(parts.ends.size(), std::memory_order_relaxed);
  SplitCount run{&tables, &parts};
  const int32_t slot_count = threads > 0 ? std::min(threads, MAX_SLOTS) : std::max(firsts, 1);
  std::vector<CountSlot> slots(static_cast<std::size_t>(slot_count),
                               CountSlot{&run, 0, make_count_memo(tables)});
  std::vector<int32_t> order(slots.size());
  std::iota(order.begin(), order.end(), 0);
  run_threads(count_slot, slots, order);
  // Every count is read only after its slot has been joined.
  return std::accumulate(slots.begin(), slots.end(), uint64_t{0},
                         [](uint64_t sum, const CountSlot& slot) { return sum + slot.count; });
}

// A parallel listing is cut into parts of at most about 1/LINE_SPLIT_SHARE of the work each,
// so that the last parts end close together.
constexpr uint64_t LINE_SPLIT_SHARE = 200;

struct SplitListing {
  const PuzzleTables* tables;
  const PuzzleListParts* parts;
  PartQueue* queue;
  HeldLines* held;
};

// A listing slot, with its own room for keys and lines, made before any slot starts.
struct ListSlot {
  SplitListing* run;
  PuzzleKeyBufferHolder keys;
  std::unique_ptr<HeldLines::WriterRoom> room;
};

// A searching slot of a listing: waits for a count of the budget, then lists the next part until
// none is left, its lines written or held in its worker's order. A slot given up for a stop
// request holds nothing: nothing may be searched under it.
unsigned list_slot(void* argument) {
  auto& slot = *static_cast<ListSlot*>(argument);
  const WorkerSlot budget;
  if (stop_requested()) return 0;
  SplitListing& run = *slot.run;
  HeldLines::Writer writer{run.held, slot.room.get()};
  for (int32_t p; !stop_requested() && (p = run.queue->take()) >= 0;) {
    run.held->begin(writer, p);
    sorted_list_puzzle_part(*run.tables, *run.parts, static_cast<std::size_t>(p),
                            HeldLines::add_listed, &writer, *slot.keys);
    run.held->finish(writer);
    run_progress().done.fetch_add(run.queue->weight(p), std::memory_order_relaxed);
  }
  return 0;
}

// With lines: worker i stands for the solutions with piece i on the first cell and numbers its
// own lines from 1, in the order of the one-thread listing; its parts come from one queue shared
// by `threads` slots (else, as for the count, one per piece that can cover the first cell), at
// most N searching at a time under the budget. Parts, queue, held lines and slots are made
// before the first thread starts.
uint64_t list_split(const PuzzleTables& tables, int32_t threads, std::ostream& stream) {
  const PuzzleListParts parts = split_puzzle_listing(tables, LINE_SPLIT_SHARE);
  PartQueue queue(parts.worker, parts.weight);
  HeldLines held(parts.worker, tables.piece_count, stream);
  const auto firsts = static_cast<int32_t>(first_cell_pieces(tables).size());
  create_worker_semaphore(threads == -1 ? firsts : threads);
  run_progress().planned.fetch_add(queue.total(), std::memory_order_relaxed);
  SplitListing run{&tables, &parts, &queue, &held};
  const int32_t slot_count = threads > 0 ? std::min(threads, MAX_SLOTS) : std::max(firsts, 1);
  std::vector<ListSlot> slots(static_cast<std::size_t>(slot_count));
  for (ListSlot& slot : slots) {
    slot.run = &run;
    slot.keys = make_puzzle_key_buffer(tables);
    slot.room = held.make_room();
  }
  std::vector<int32_t> order(slots.size());
  std::iota(order.begin(), order.end(), 0);
  run_threads(list_slot, slots, order);
  // Every worker's lines are read only after every slot has been joined.
  uint64_t sum = 0;
  for (int32_t w = 0; w < tables.piece_count; ++w) sum += held.written(w);
  return sum;
}

struct FileListing {
  const PuzzleTables& tables;
  CellBoardSink emit;
  void* sink;
};

void hand_on_board(const Placement* placements, const Cells* cells, void* context) {
  const auto& listing = *static_cast<FileListing*>(context);
  CellBoard board;
  board.fill(255);
  for (int32_t d = 0; d < listing.tables.piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1) {
      const int32_t cell =
          listing.tables.cell_of_bit[static_cast<std::size_t>(std::countr_zero(c))];
      board[static_cast<std::size_t>(cell)] = static_cast<uint8_t>(placements[d].piece);
    }
  listing.emit(board, listing.sink);
}

void list_for_files(const void* context, CellBoardSink emit, void* sink) {
  const auto& tables = *static_cast<const PuzzleTables*>(context);
  FileListing listing{tables, emit, sink};
  sorted_list_puzzle_solutions(tables, -1, hand_on_board, &listing);
}

// A count on one thread is cut into this many parts or more (a level more where fewer), counted
// one after another so that the progress line moves part by part: the count's own roots may be as
// few as two (the 13-piece cube, 41 parts so). A split a level deeper would cost the small puzzles
// more: 64 parts cost Soma 6 % more instructions, 16 parts 0.5 %.
constexpr std::size_t PROGRESS_PARTS = 16;

// The count without lines, on the general engine's tables.
uint64_t count_classes(const PuzzleTables& tables, int32_t threads) {
  if (threads != 0) return count_split(tables, threads);
  const PuzzleCountParts parts = split_puzzle_count(tables, PROGRESS_PARTS, PARTS_MOST);
  run_progress().planned.fetch_add(parts.ends.size(), std::memory_order_relaxed);
  PuzzleCountMemo memo = make_count_memo(tables);
  uint64_t count = 0;
  for (std::size_t k = 0; k < parts.ends.size() && !stop_requested(); ++k) {
    count += count_puzzle_part(tables, parts, k, &memo);
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
  }
  return count;
}

// The tables of a list; for the built-in pieces in the built-in box the plain listing ones,
// which the built-in searches most often take over (is_builtin), without the cost of choosing a
// lead.
std::unique_ptr<const PuzzleTables> list_tables(const Puzzle& puzzle) {
  if (is_builtin_box(puzzle.cells) && is_builtin_set(puzzle.pieces.get()))
    return make_puzzle_tables(puzzle);
  return make_list_tables(puzzle);
}

}  // namespace

uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  // Nothing listed, the count may search the shape turned into an order of its own, with tables
  // of its own; the built-in pieces in the built-in box keep their own searches, whatever the turn.
  if (lines == nullptr && !(is_builtin_box(puzzle.cells) && is_builtin_set(puzzle.pieces.get())))
    return count_classes(*make_count_tables(turned_for_count(puzzle)), threads);
  const auto tables = list_tables(puzzle);
  if (is_builtin(puzzle, *tables)) {
    const OrientationTableHolder table(make_orientation_table(puzzle.pieces.get()));
    const int32_t count = threads != 0 ? count_solutions_parallel(table.get(), threads, lines)
                                       : count_solutions(table.get(), lines);
    return static_cast<uint64_t>(count);
  }
  if (lines == nullptr) return count_classes(*tables, threads);
  if (threads != 0) return list_split(*tables, threads, *lines);
  Lines listed{*tables, lines};
  run_progress().planned.fetch_add(sorted_puzzle_work(*tables, -1), std::memory_order_relaxed);
  sorted_list_puzzle_solutions(*tables, -1, write_line, &listed);
  return listed.count;
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  const auto tables = list_tables(puzzle);
  if (is_builtin(puzzle, *tables)) {
    const OrientationTableHolder table(make_orientation_table(puzzle.pieces.get()));
    write_solution_files(table.get(), files);
    return;
  }
  run_progress().planned.fetch_add(sorted_puzzle_work(*tables, -1), std::memory_order_relaxed);
  write_cell_solution_files(tables->cells, tables->piece_count, list_for_files, tables.get(),
                            files);
}
