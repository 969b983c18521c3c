#include "app/puzzle_run.h"

#include <utility>
#include <vector>

#include "run/parallel_count.h"
#include "solver/count_order.h"
#include "solver/puzzle_search.h"

// Each run takes the engine built for the narrowest set of cells that holds the shape
// (solver/board.h).
uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  const auto cells_count = static_cast<int32_t>(puzzle.cells.size());
  if (lines != nullptr)
    return with_cells_for(cells_count, [&]<typename Cells>() {
      return list_in_parts(*make_list_tables<Cells>(puzzle), threads, *lines);
    });
  // Nothing listed, the count may search the shape turned into an order of its own, with tables
  // of its own.
  std::vector<Cube> cells = puzzle.cells;
  turn_for_count(cells);
  const Puzzle turned{PieceListHolder(copy_piece_list(puzzle.pieces.get())), std::move(cells),
                      puzzle.mirror};
  return with_cells_for(cells_count, [&]<typename Cells>() {
    return count_in_parts(*make_count_tables<Cells>(turned), threads);
  });
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  with_cells_for(static_cast<int32_t>(puzzle.cells.size()), [&]<typename Cells>() {
    write_listed_files(*make_list_tables<Cells>(puzzle), files);
  });
}
