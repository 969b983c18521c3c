#include "app/puzzle_run.h"

#include <numeric>
#include <vector>

#include "run/parallel_count.h"
#include "solver/count_order.h"
#include "solver/progress.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"

// Each run takes the engine built for the narrowest set of cells that holds the shape
// (solver/board.h).
SolutionCount count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  const auto cells_count = static_cast<int32_t>(puzzle.cells.size());
  if (lines != nullptr)
    return with_cells_for(cells_count, [&]<typename Cells>() {
      return list_in_parts(*make_list_tables<Cells>(puzzle), threads, *lines);
    });
  // Nothing listed, the count may search the shape turned into an order of its own, with tables
  // of its own.
  const Puzzle turned = turned_for_count(puzzle);
  return with_cells_for(cells_count, [&]<typename Cells>() {
    return count_in_parts(*make_count_tables<Cells>(turned), threads);
  });
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  with_cells_for(static_cast<int32_t>(puzzle.cells.size()), [&]<typename Cells>() {
    write_listed_files(*make_list_tables<Cells>(puzzle), files);
  });
}

namespace {

// Solution number `wanted` of a part's listing, counted from 1, taken into `found`.
template <typename Cells>
struct PartPick {
  const PuzzleTables<Cells>& tables;
  uint64_t wanted;
  FoundSolution& found;
  uint64_t seen = 0;
};

template <typename Cells>
void pick_solution(const Placement* placements, const Cells* cells, void* context) {
  auto& pick = *static_cast<PartPick<Cells>*>(context);
  if (++pick.seen != pick.wanted) return;
  pick.found.placements.assign(placements, placements + pick.tables.piece_count);
  pick.found.board = listed_board(pick.tables, placements, cells);
}

// The parts of the search for one solution: fine enough that the one part listed is a small
// share of the whole. The parts below one first placement are counted together, and one by one
// only below the placement that holds the solution: the counts of many parts below long paths
// cost several times one count below their first placement.
constexpr uint64_t SOLUTION_SPLIT_SHARE = 200;

// The end of the run of parts from `first` that share its first placement.
std::size_t same_first_placement(const PuzzleListParts& parts, std::size_t first) {
  const auto first_placement = [&parts](std::size_t k) {
    return parts.prefixes[k == 0 ? 0 : parts.ends[k - 1]];
  };
  std::size_t end = first + 1;
  while (end < parts.size() && first_placement(end) == first_placement(first)) ++end;
  return end;
}

template <typename Cells>
uint64_t find_solution(const Puzzle& puzzle, uint64_t number, FoundSolution& found) {
  const auto tables = make_list_tables<Cells>(puzzle);
  const PuzzleListParts parts = split_puzzle_listing(*tables, SOLUTION_SPLIT_SHARE);
  const auto weigh = [&parts](std::size_t begin, std::size_t end) {
    return std::accumulate(parts.weight.begin() + static_cast<std::ptrdiff_t>(begin),
                           parts.weight.begin() + static_cast<std::ptrdiff_t>(end), uint64_t{0});
  };
  run_progress().planned.fetch_add(weigh(0, parts.size()), std::memory_order_relaxed);
  // The solutions of the parts before `first`, which are fewer than `number`.
  uint64_t before = 0;
  for (std::size_t first = 0; first < parts.size() && !stop_requested();) {
    const std::size_t end = same_first_placement(parts, first);
    const SolutionCount below = count_puzzle_listing_part(*tables, parts, first, 1);
    if (number - before > below) {
      before += static_cast<uint64_t>(below);  // below number - before, so within 64 bits
      run_progress().done.fetch_add(weigh(first, end), std::memory_order_relaxed);
      first = end;
      continue;
    }
    for (std::size_t k = first; k < end && !stop_requested(); ++k) {
      const SolutionCount in_part =
          end - first == 1 ? below : count_puzzle_listing_part(*tables, parts, k);
      if (number - before <= in_part) {
        const PuzzleKeyBufferHolder keys = make_puzzle_key_buffer(*tables);
        PartPick<Cells> pick{*tables, number - before, found};
        sorted_list_puzzle_part(*tables, parts, k, pick_solution<Cells>, &pick, *keys);
        return number;
      }
      before += static_cast<uint64_t>(in_part);  // below number - before, as above
      run_progress().done.fetch_add(weigh(k, k + 1), std::memory_order_relaxed);
    }
    break;  // only a stop request ends the parts of a first placement short of the solution
  }
  return before;
}

}  // namespace

uint64_t find_puzzle_solution(const Puzzle& puzzle, uint64_t number, FoundSolution& found) {
  return with_cells_for(static_cast<int32_t>(puzzle.cells.size()), [&]<typename Cells>() {
    return find_solution<Cells>(puzzle, number, found);
  });
}
