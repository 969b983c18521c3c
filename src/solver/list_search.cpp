// The ordered search of a general puzzle (list_puzzle_solutions in puzzle_search.h): the order of
// solution lines and files.

#include <bit>
#include <cstdint>
#include <vector>

#include "solver/count_state.h"
#include "solver/puzzle_search.h"
#include "solver/stop.h"

namespace {

template <typename Cells>
Cells all_pieces(int32_t count) {
  // A shift by the full width of Cells is undefined, so a count equal to that width takes all ones
  // directly. A count of 3 gives binary 111.
  return count == CELL_BITS<Cells> ? ~Cells{0} : cell_bit<Cells>(count) - 1;
}

// State shared by all levels of one search. Level d writes entry d of both arrays, so at a report
// the first piece_count entries are the path in placement order.
template <typename Cells>
struct Lister {
  const PuzzleTables<Cells>& t;
  PuzzleSolutionCallback<Cells> callback;
  void* context;
  Placement placements[MAX_PUZZLE_PIECES<Cells>];
  Cells cells[MAX_PUZZLE_PIECES<Cells>];
};

// Kept out of line so that `filled` takes no room in the frames of the recursion.
template <typename Cells>
[[gnu::noinline]] void report_listed(Lister<Cells>& s) {
  // Levels from STOP_CHECK_DEPTH down skip the check on entry, so without this one a callback
  // could follow a stop request.
  if (stop_requested()) return;
  if (s.t.needs_test) {
    FilledPiece<Cells> filled[MAX_PUZZLE_PIECES<Cells>];
    for (int32_t d = 0; d < s.t.piece_count; ++d)
      filled[d] = {s.t.kind_of[static_cast<std::size_t>(s.placements[d].piece)], s.cells[d]};
    if (!least_of_class(s.t, filled)) return;
  }
  s.callback(s.placements, s.cells, s.context);
}

// On entry every cell below the first empty one of `occupied` is covered, `free_pieces` are the
// pieces not yet placed, and placements[0, depth) and cells[0, depth) hold the path.
template <typename Cells>
void list_next(Lister<Cells>& s, Cells occupied, Cells free_pieces, Cells first_pieces,
               int32_t depth) {
  if (depth < STOP_CHECK_DEPTH && stop_requested()) return;
  if (depth == s.t.piece_count) {
    report_listed(s);
    return;
  }
  const int32_t cell = lowest_clear_bit(occupied);
  // `first_pieces` restricts the root only, since the recursion passes all ones below it. Taking
  // the lowest bit first tries pieces by ascending index.
  for (Cells pieces = free_pieces & first_pieces; pieces != 0; pieces &= pieces - 1) {
    const int32_t p = lowest_bit(pieces);
    // A piece waits until every piece in its mask is placed: if piece 3's mask holds piece 2, 3 is
    // tried only on paths that already have 2.
    if ((free_pieces & s.t.lower_of_kind[static_cast<std::size_t>(p)]) != 0) continue;
    for (const PuzzleFit<Cells>* f = s.t.fits_begin(cell, p); f != s.t.fits_end(cell, p); ++f) {
      if ((f->cells & occupied) != 0) continue;
      const Cells next = occupied | f->cells;
      // The last piece skips the region test, as no piece remains to be placed after it.
      if (depth + 1 < s.t.piece_count && !regions_can_fill(s.t, next)) continue;
      s.placements[depth] = {p, f->orientation};
      s.cells[depth] = f->cells;
      list_next(s, next, free_pieces & ~cell_bit<Cells>(p), ~Cells{0}, depth + 1);
    }
  }
}

}  // namespace

template <typename Cells>
void list_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece,
                           PuzzleSolutionCallback<Cells> callback, void* context) {
  Lister<Cells> s{tables, callback, context, {}, {}};
  // An index of piece_count or more gives an empty mask, so the root tries nothing and the shift
  // stays in range.
  const Cells first = first_piece < 0                    ? ~Cells{0}
                      : first_piece < tables.piece_count ? cell_bit<Cells>(first_piece)
                                                         : 0;
  list_next(s, tables.wall, all_pieces<Cells>(tables.piece_count), first, 0);
}

// Applies the root's own tests while every piece is free. Listing each returned piece in turn
// therefore gives the whole list in its order, though some may yield no solution.
template <typename Cells>
std::vector<int32_t> first_cell_pieces(const PuzzleTables<Cells>& tables) {
  std::vector<int32_t> pieces;
  const int32_t cell = lowest_clear_bit(tables.wall);
  for (int32_t p = 0; p < tables.piece_count; ++p)
    if (tables.lower_of_kind[static_cast<std::size_t>(p)] == 0 &&
        tables.fits_begin(cell, p) != tables.fits_end(cell, p))
      pieces.push_back(p);
  return pieces;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_LIST_FOR(Cells)                                                 \
  template void list_puzzle_solutions(const PuzzleTables<Cells>&, int32_t,   \
                                      PuzzleSolutionCallback<Cells>, void*); \
  template std::vector<int32_t> first_cell_pieces(const PuzzleTables<Cells>&);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_LIST_FOR)
