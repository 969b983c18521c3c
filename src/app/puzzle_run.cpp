#include "app/puzzle_run.h"

#include <numeric>
#include <utility>
#include <vector>

#include "run/parallel_count.h"
#include "solver/count_order.h"
#include "solver/progress.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"

uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  if (lines != nullptr) return list_in_parts(*make_list_tables(puzzle), threads, *lines);
  // Nothing listed, the count may search the shape turned into an order of its own, with tables
  // of its own.
  std::vector<Cube> cells = puzzle.cells;
  turn_for_count(cells);
  return count_in_parts(
      *make_count_tables(Puzzle{PieceListHolder(copy_piece_list(puzzle.pieces.get())),
                                std::move(cells), puzzle.mirror}),
      threads);
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  write_listed_files(*make_list_tables(puzzle), files);
}

namespace {

// Solution number `wanted` of a part's listing, counted from 1, taken into `found`.
struct PartPick {
  const PuzzleTables& tables;
  uint64_t wanted;
  FoundSolution& found;
  uint64_t seen = 0;
};

void pick_solution(const Placement* placements, const Cells* cells, void* context) {
  auto& pick = *static_cast<PartPick*>(context);
  if (++pick.seen != pick.wanted) return;
  pick.found.placements.assign(placements, placements + pick.tables.piece_count);
  pick.found.board = listed_board(pick.tables, placements, cells);
}

// The parts of the search for one solution: fine enough that the one part listed is a small
// share of the whole, coarse enough that the counts of the parts before it cost little more than
// one count of them all.
constexpr uint64_t SOLUTION_SPLIT_SHARE = 200;

}  // namespace

uint64_t find_puzzle_solution(const Puzzle& puzzle, uint64_t number, FoundSolution& found) {
  const auto tables = make_list_tables(puzzle);
  const PuzzleListParts parts = split_puzzle_listing(*tables, SOLUTION_SPLIT_SHARE);
  run_progress().planned.fetch_add(
      std::accumulate(parts.weight.begin(), parts.weight.end(), uint64_t{0}),
      std::memory_order_relaxed);
  uint64_t before = 0;
  for (std::size_t k = 0; k < parts.size() && !stop_requested(); ++k) {
    const uint64_t in_part = count_puzzle_listing_part(*tables, parts, k);
    if (number - before <= in_part) {
      const PuzzleKeyBufferHolder keys = make_puzzle_key_buffer(*tables);
      PartPick pick{*tables, number - before, found};
      sorted_list_puzzle_part(*tables, parts, k, pick_solution, &pick, *keys);
      return number;
    }
    before += in_part;
    run_progress().done.fetch_add(parts.weight[k], std::memory_order_relaxed);
  }
  return before;
}
