// Until the general search is in, only the built-in puzzle is solved: any other puzzle gives no
// solution.
#include "run/puzzle_run.h"

#include "pieces/piece_set.h"
#include "pieces/puzzle_text.h"
#include "run/count.h"
#include "run/parallel.h"

namespace {

// Pieces and cells are compared position by position, so the same pieces or cells listed in
// another order do not match.
bool is_built_in(const Puzzle& puzzle) {
  if (puzzle.mirror) return false;
  const PieceListHolder built_in(parse_piece_list(PIECE_SET_TEXT));
  const int32_t n = list_length(built_in.get());
  // Equal lengths must be settled first: the loop below reads the puzzle's list at every index up
  // to n - 1.
  if (list_length(puzzle.pieces.get()) != n) return false;
  for (int32_t i = 0; i < n; ++i)
    if (compare_pieces(*puzzle.pieces.get()[i], *built_in.get()[i]) != 0) return false;
  const std::vector<Cube> box = box_cells(3, 4, 5);
  if (puzzle.cells.size() != box.size()) return false;
  for (std::size_t i = 0; i < box.size(); ++i)
    if (compare_cubes(puzzle.cells[i], box[i]) != 0) return false;
  return true;
}

}  // namespace

uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  if (!is_built_in(puzzle)) return 0;
  const OrientationTableHolder table(make_orientation_table(puzzle.pieces.get()));
  // Only 0 selects count_solutions; every other value, a negative one included, goes to the
  // parallel count.
  const int32_t solutions = threads != 0 ? count_solutions_parallel(table.get(), threads, lines)
                                         : count_solutions(table.get(), lines);
  return static_cast<uint64_t>(solutions);
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  // For any other puzzle this returns before `files` is touched, so the caller's object stays as
  // it was passed in.
  if (!is_built_in(puzzle)) return;
  const OrientationTableHolder table(make_orientation_table(puzzle.pieces.get()));
  write_solution_files(table.get(), files);
}
