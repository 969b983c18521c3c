#include "solver/ordered_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <memory>
#include <vector>

#include "solver/box_cells.h"
#include "solver/stop.h"

// Representation. The occupancy of the box is one 64-bit word with a bit per cell in scan order,
// bit x + 3y + 12z; bits 60-63 are always set, so the first empty cell is the number of trailing
// ones and a full box reads as all ones. Before the recursion starts, every orientation of every
// piece is placed with its first cube on every cell, and the placements that lie inside the box
// are kept as cell masks (SearchTables::fits), in orientation order per cell and piece: a fit
// test is then one AND. The board that a solution is reported with is rebuilt from the twelve
// masks of the path, so the recursion never writes one.
//
// Pruning cuts only subtrees that hold no solution, so the remaining solutions still come in
// depth-first order:
// - a placement after which the next empty cell can be covered by no free piece is not entered.
//   Whether a piece can still cover a cell is looked up in a table indexed by the occupancy of
//   the WINDOW cells that follow the cell in scan order (a placement there covers mostly those);
//   it is conservative, since cells outside the window are taken as empty, so a fit is still
//   tested in full;
// - for piece sets whose packings must fill the box (twelve face-connected pieces of at least two
//   distinct cubes each, sixty in all), a placement that leaves an empty cell with no empty
//   neighbour is not entered: no piece could ever cover that cell.
//
// Stopping. A stop request (stop.h) is looked at on entry to the levels above STOP_CHECK_DEPTH
// and before every solution is reported, so no callback follows a request, and the search ends
// once the subtree below the current level of that depth is done (milliseconds). The deep levels,
// where nearly all the time goes, are left without the check.
//
// Memory. The tables are built on the heap once per search, before the recursion; the recursion
// itself allocates nothing and is at most 13 levels of a few words each deep, far inside a
// worker's 64 KiB stack.

namespace {

constexpr int32_t STOP_CHECK_DEPTH = 5;

constexpr int WINDOW = 12;
constexpr Cells WINDOW_MASK = (Cells{1} << WINDOW) - 1;

struct SearchTables : FitTable {
  // Bit i of candidates[c][w]: piece i has a fit at c that avoids the occupied window cells w.
  uint16_t candidates[BOX_CELLS][1 << WINDOW];
  bool prune_isolated = false;

  uint32_t candidates_at(int32_t cell, Cells occupied) const {
    return candidates[cell][(occupied >> (cell + 1)) & WINDOW_MASK];
  }
};

// A fit of piece i is compatible with the window occupancy w when it covers none of w's cells,
// that is when w is a subset of the window cells it leaves free. Each fit marks that largest w,
// and every subset inherits the marks of its supersets, one window bit at a time.
void fill_candidates(SearchTables& tables, int32_t cell) {
  uint16_t* pieces = tables.candidates[cell];
  std::fill(pieces, pieces + (1 << WINDOW), uint16_t{0});
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    for (uint32_t f = tables.first_fit[cell][i]; f < tables.first_fit[cell][i + 1]; ++f) {
      const Cells covered = (tables.fits[f].cells >> (cell + 1)) & WINDOW_MASK;
      pieces[~covered & WINDOW_MASK] |= static_cast<uint16_t>(1u << i);
    }
  for (uint32_t bit = 1; bit < (1u << WINDOW); bit <<= 1)
    for (uint32_t w = 0; w < (1u << WINDOW); ++w)
      if (!(w & bit)) pieces[w] |= pieces[w | bit];
}

std::unique_ptr<SearchTables> make_search_tables(const OrientationTable table) {
  auto tables = std::make_unique<SearchTables>();
  fill_fit_table(table, *tables);
  for (int32_t cell = 0; cell < BOX_CELLS; ++cell) fill_candidates(*tables, cell);
  tables->prune_isolated = packings_fill_box(table);
  return tables;
}

struct Search {
  const SearchTables& tables;
  SolutionCallback callback;
  void* context;
  SearchStats stats;
  Placement placements[PIECE_COUNT];
  Cells cells[PIECE_COUNT];  // cells[d]: the cells covered by placements[d]
};

[[maybe_unused]] bool covers_box_once(const Search& s) {
  Cells covered = 0;
  uint32_t pieces = 0;
  for (int32_t d = 0; d < PIECE_COUNT; ++d) {
    if ((covered & s.cells[d]) != 0) return false;
    covered |= s.cells[d];
    pieces |= uint32_t{1} << s.placements[d].piece;
  }
  return pieces == ALL_PIECES && (!s.tables.prune_isolated || covered == BOX_MASK);
}

// Out of line: the board it builds would otherwise sit in every level's frame.
[[gnu::noinline]] void report(Search& s) {
  assert(covers_box_once(s));
  const Board board = board_of(s.cells, s.placements);
  ++s.stats.solutions;
  s.callback(board, s.placements, s.context);
}

// On entry `cell` is the first empty cell of `occupied` (unless depth is 12), `free_pieces` are
// the pieces not on the board, and `candidates`, a subset of them, the ones that may cover the
// cell: the root's range, narrowed by the window table. Occupancy and free pieces are values, so
// nothing needs restoring on return.
void place_next(Search& s, Cells occupied, int32_t cell, uint32_t candidates, uint32_t free_pieces,
                int32_t depth) {
  if (depth < STOP_CHECK_DEPTH && stop_requested()) return;
  ++s.stats.nodes;
  if (depth == PIECE_COUNT) {
    if (!stop_requested()) report(s);
    return;
  }
  const uint32_t* first_fit = s.tables.first_fit[cell];
  for (uint32_t pieces = candidates; pieces != 0; pieces &= pieces - 1) {
    const int32_t i = std::countr_zero(pieces);
    const uint32_t remaining = free_pieces & ~(uint32_t{1} << i);
    const Fit* end = s.tables.fits.data() + first_fit[i + 1];
    for (const Fit* fit = s.tables.fits.data() + first_fit[i]; fit != end; ++fit) {
      if ((fit->cells & occupied) != 0) continue;
      const Cells next = occupied | fit->cells;
      if (s.tables.prune_isolated && has_isolated_cell(next)) continue;
      int32_t next_cell = 0;
      uint32_t next_candidates = 0;
      if (depth + 1 < PIECE_COUNT) {
        if (next == FULL) continue;  // a full box below the last depth holds no solution
        next_cell = std::countr_one(next);
        next_candidates = remaining & s.tables.candidates_at(next_cell, next);
        if (next_candidates == 0) continue;
      }
      s.placements[depth] = {i, fit->orientation};
      s.cells[depth] = fit->cells;
      place_next(s, next, next_cell, next_candidates, remaining, depth + 1);
    }
  }
}

uint32_t piece_range(int32_t from, int32_t to) {
  uint32_t pieces = 0;
  for (int32_t i = std::max(from, int32_t{0}); i < std::min(to, PIECE_COUNT); ++i)
    pieces |= uint32_t{1} << i;
  return pieces;
}

}  // namespace

bool searchable_table(const OrientationTable table) {
  if (list_length(table) != PIECE_COUNT) return false;
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    for (int32_t j = 0; table[i][j] != nullptr; ++j)
      if (table[i][j]->count > MAX_PIECE_CUBES) return false;
  return true;
}

void search_solutions(const OrientationTable table, SolutionCallback callback, void* context,
                      int32_t from, int32_t to) {
  search_solutions_measured(table, callback, context, from, to);
}

SearchStats search_solutions_measured(const OrientationTable table, SolutionCallback callback,
                                      void* context, int32_t from, int32_t to) {
  if (!searchable_table(table)) return {};
  const auto tables = make_search_tables(table);
  Search search{*tables, callback, context, {}, {}, {}};
  const uint32_t first = piece_range(from, to) & tables->candidates_at(0, WALL);
  place_next(search, WALL, 0, first, ALL_PIECES, 0);
  return search.stats;
}

SearchStats search_subtree(const OrientationTable table, SolutionCallback callback, void* context,
                           const Placement* prefix, int32_t length) {
  if (!searchable_table(table) || length < 0 || length > PIECE_COUNT) return {};
  const auto tables = make_search_tables(table);
  PathPrefix path;
  if (!replay_prefix(*tables, prefix, length, path)) return {};
  Search search{*tables, callback, context, {}, {}, {}};
  std::copy(path.placements, path.placements + length, search.placements);
  std::copy(path.cells, path.cells + length, search.cells);
  const int32_t cell = length < PIECE_COUNT ? std::countr_one(path.occupied) : 0;
  const uint32_t candidates =
      length < PIECE_COUNT ? path.free_pieces & tables->candidates_at(cell, path.occupied) : 0;
  place_next(search, path.occupied, cell, candidates, path.free_pieces, length);
  return search.stats;
}

bool path_cells(const OrientationTable table, const Placement* prefix, int32_t length,
                uint64_t* cells) {
  std::fill(cells, cells + PIECE_COUNT, uint64_t{0});
  if (!searchable_table(table)) return false;
  FitTable fits;
  fill_fit_table(table, fits);
  PathPrefix path;
  if (!replay_prefix(fits, prefix, length, path)) return false;
  for (int32_t d = 0; d < length; ++d) cells[path.placements[d].piece] = path.cells[d];
  return true;
}

namespace {

void gather_roots(const SearchTables& tables, Cells occupied, uint32_t free_pieces, int32_t depth,
                  std::vector<Placement>& path, std::vector<std::vector<Placement>>& roots) {
  if (static_cast<int32_t>(path.size()) == depth) {
    roots.push_back(path);
    return;
  }
  if (occupied == FULL) return;
  const int32_t cell = std::countr_one(occupied);
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (!(free_pieces >> i & 1)) continue;
    for (uint32_t f = tables.first_fit[cell][i]; f < tables.first_fit[cell][i + 1]; ++f) {
      const Fit& fit = tables.fits[f];
      if ((fit.cells & occupied) != 0) continue;
      path.push_back({i, fit.orientation});
      gather_roots(tables, occupied | fit.cells, free_pieces & ~(uint32_t{1} << i), depth, path,
                   roots);
      path.pop_back();
    }
  }
}

}  // namespace

std::vector<std::vector<Placement>> subtree_roots(const OrientationTable table, int32_t depth) {
  std::vector<std::vector<Placement>> roots;
  if (!searchable_table(table) || depth < 0 || depth > PIECE_COUNT) return roots;
  const auto tables = make_search_tables(table);
  std::vector<Placement> path;
  gather_roots(*tables, WALL, ALL_PIECES, depth, path, roots);
  return roots;
}
