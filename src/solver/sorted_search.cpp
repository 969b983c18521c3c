#include "solver/sorted_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>
#include <vector>

#include "solver/box_cells.h"
#include "solver/packing_search.h"
#include "solver/progress.h"
#include "solver/stop.h"

// Representation. Cells are bits x + 3y + 12z of a 64-bit word (scan order), as the packing
// search takes them; an occupancy word has bits 60-63 set, so its first empty cell is its number
// of trailing ones. A path of the ordered search is held as its placements and their cell masks;
// a prefix goes to the packing search as the masks of the pieces it placed.
//
// A solution's key packs its twelve (piece, orientation) pairs, depth 0 first and most
// significant, at 9 bits a pair (piece · 32 + orientation): comparing keys compares the pairs
// lexicographically, which is the ordered search's depth-first order.
//
// Memory: the tables and one subtree's keys are allocated before the search starts; the
// recursion over prefixes is at most 12 levels of a few words, and reporting a solution builds
// its board on the stack.

namespace {

constexpr int32_t KEY_ORIENTATIONS = 32;  // orientation indices a 9-bit pair holds
constexpr int32_t PAIR_BITS = 9;
constexpr int32_t PAIRS_PER_WORD = PIECE_COUNT / 2;

// The first subtree is split this deep, so that its first solution is reported at once.
constexpr int32_t FIRST_SPLIT_DEPTH = 3;
// The progress weight of a subtree below the first placement: its number of paths this deep.
// Measured over the built-in set's 99 such subtrees, done/planned then strays at most 6 % from
// the share of the time spent (10 % with one unit a subtree); paths four deep do a little better
// (5 %) but take 0.1 s to count, which would delay the first line.
constexpr int32_t WEIGHT_DEPTH = 3;

// Trivial, so that a key buffer is not written until keys go into it: the pages of a buffer
// larger than the subtrees it sorts are never touched.
struct SolutionKey {
  uint64_t high;  // pairs of depths 0-5
  uint64_t low;   // pairs of depths 6-11
  friend bool operator<(const SolutionKey& a, const SolutionKey& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
};

struct KeyBuffer {
  std::unique_ptr<SolutionKey[]> keys;
  std::size_t capacity;
  explicit KeyBuffer(std::size_t n)
      : keys(std::make_unique_for_overwrite<SolutionKey[]>(std::max(n, std::size_t{1}))),
        capacity(std::max(n, std::size_t{1})) {}
};

}  // namespace

// The fit table serves the expansion of the ordered search's first levels and maps a
// solution's cell masks back to orientation indices.
struct SortedSearchTables : FitTable {
  OrientationTable prepared = nullptr;
  // False for a table whose packings are not exactly the ordered search's solutions.
  bool sortable = false;
  PackingTablesHolder packing;

  int32_t orientation_of(int32_t cell, int32_t piece, Cells cells) const {
    const Fit* fit = std::find_if(fits_begin(cell, piece), fits_end(cell, piece),
                                  [cells](const Fit& f) { return f.cells == cells; });
    assert(fit != fits_end(cell, piece));
    return fit->orientation;
  }
  Cells cells_of(int32_t cell, Placement p) const {
    const Fit* fit = std::find_if(fits_begin(cell, p.piece), fits_end(cell, p.piece),
                                  [p](const Fit& f) { return f.orientation == p.orientation; });
    assert(fit != fits_end(cell, p.piece));
    return fit->cells;
  }
};

void SortedSearchTablesFree::operator()(const SortedSearchTables* tables) const {
  delete tables;
}

namespace {

bool first_cube_after_the_others(const Piece& orientation) {
  const Cube& first = *orientation.cubes[0];
  if (first.x != 0 || first.y != 0 || first.z != 0) return false;
  for (int32_t k = 1; k < orientation.count; ++k) {
    const Cube& c = *orientation.cubes[k];
    if (c.z < 0 || (c.z == 0 && (c.y < 0 || (c.y == 0 && c.x <= 0)))) return false;
  }
  return true;
}

// Whether the packings of the packing search are exactly the solutions of search_solutions:
// they fill the box, every orientation is placed by its lowest cube, as the ordered search
// places it, and no shape is listed twice for one piece (the packing search would find it once).
bool sortable(const SortedSearchTables& t) {
  if (!packing_search_takes(t.prepared)) return false;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (list_length(t.prepared[i]) > KEY_ORIENTATIONS) return false;
    for (int32_t j = 0; t.prepared[i][j] != nullptr; ++j)
      if (!first_cube_after_the_others(*t.prepared[i][j])) return false;
  }
  for (int32_t c = 0; c < BOX_CELLS; ++c)
    for (int32_t i = 0; i < PIECE_COUNT; ++i)
      for (const Fit* a = t.fits_begin(c, i); a != t.fits_end(c, i); ++a)
        for (const Fit* b = a + 1; b != t.fits_end(c, i); ++b)
          if (a->cells == b->cells) return false;
  return true;
}

// A path of the ordered search: placements[d] and its cells for d < depth.
using Path = PathPrefix;

// Calls step(path) for every child of `path`, in the ordered search's order: its first empty
// cell covered by each free piece of [from, to), ascending, in each fitting orientation in list
// order. step returns false to end the walk early, and then so does this. The child is made in
// `path` itself; every step, and the walk, returns with `path` restored to the parent.
template <typename Step>
bool for_each_child(const SortedSearchTables& t, Path& path, int32_t from, int32_t to, Step step) {
  if (path.occupied == FULL) return true;
  const int32_t cell = std::countr_one(path.occupied);
  const int32_t d = path.depth;
  for (int32_t i = std::max(from, int32_t{0}); i < std::min(to, PIECE_COUNT); ++i) {
    if ((path.free_pieces >> i & 1) == 0) continue;
    for (const Fit* fit = t.fits_begin(cell, i); fit != t.fits_end(cell, i); ++fit) {
      if ((fit->cells & path.occupied) != 0) continue;
      const Path parent = path;
      path.placements[d] = {i, fit->orientation};
      path.cells[d] = fit->cells;
      path.occupied |= fit->cells;
      path.free_pieces &= ~(uint32_t{1} << i);
      path.depth = d + 1;
      const bool go_on = step(path);
      path = parent;
      if (!go_on) return false;
    }
  }
  return true;
}

uint64_t count_paths(const SortedSearchTables& t, Path& path, int32_t depth) {
  if (path.depth == depth) return 1;
  uint64_t paths = 0;
  for_each_child(t, path, 0, PIECE_COUNT, [&](Path& child) {
    paths += count_paths(t, child, depth);
    return true;
  });
  return paths;
}

struct Lister {
  const SortedSearchTables& tables;
  KeyBuffer& buffer;
  std::size_t listed = 0;  // may pass the capacity: the subtree is then split
};

void add_key(const uint64_t* cells, void* context) {
  auto& lister = *static_cast<Lister*>(context);
  if (lister.listed++ >= lister.buffer.capacity) return;
  int32_t piece_at[BOX_CELLS];
  Cells lowest = 0;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    const int32_t cell = std::countr_zero(cells[i]);
    piece_at[cell] = i;
    lowest |= Cells{1} << cell;
  }
  SolutionKey key{};
  for (int32_t d = 0; lowest != 0; lowest &= lowest - 1, ++d) {
    const int32_t cell = std::countr_zero(lowest);
    const int32_t piece = piece_at[cell];
    const int32_t orientation = lister.tables.orientation_of(cell, piece, cells[piece]);
    const uint64_t pair =
        static_cast<uint64_t>(piece) * KEY_ORIENTATIONS + static_cast<uint64_t>(orientation);
    uint64_t& word = d < PAIRS_PER_WORD ? key.high : key.low;
    word |= pair << (PAIR_BITS * (PAIRS_PER_WORD - 1 - d % PAIRS_PER_WORD));
  }
  lister.buffer.keys[lister.listed - 1] = key;
}

struct Emitter {
  const SortedSearchTables& tables;
  SolutionCallback callback;
  void* context;
  KeyBuffer buffer;
};

// Reports a complete path as search_solutions would; false once a stop has been requested.
bool report(const Emitter& e, const Path& path) {
  assert(path.occupied == FULL && path.free_pieces == 0);
  e.callback(board_of(path.cells, path.placements), path.placements, e.context);
  return !stop_requested();
}

Path path_of(const SortedSearchTables& t, const SolutionKey& key) {
  Path path;
  for (int32_t d = 0; d < PIECE_COUNT; ++d) {
    const uint64_t word = d < PAIRS_PER_WORD ? key.high : key.low;
    const auto pair = static_cast<int32_t>(
        word >> (PAIR_BITS * (PAIRS_PER_WORD - 1 - d % PAIRS_PER_WORD)) & ((1u << PAIR_BITS) - 1));
    path.placements[d] = {pair / KEY_ORIENTATIONS, pair % KEY_ORIENTATIONS};
    path.cells[d] = t.cells_of(std::countr_one(path.occupied), path.placements[d]);
    path.occupied |= path.cells[d];
    path.free_pieces &= ~(uint32_t{1} << path.placements[d].piece);
  }
  path.depth = PIECE_COUNT;
  return path;
}

// Reports the solutions below `path` in order, sorting them in subtrees no shallower than
// `split_depth`; false once a stop has been requested.
bool emit_subtree(Emitter& e, Path& path, int32_t split_depth) {
  if (path.depth == PIECE_COUNT) return report(e, path);
  if (path.depth < split_depth)
    return for_each_child(e.tables, path, 0, PIECE_COUNT,
                          [&](Path& child) { return emit_subtree(e, child, split_depth); });

  uint64_t cells[PIECE_COUNT] = {};
  for (int32_t d = 0; d < path.depth; ++d) cells[path.placements[d].piece] = path.cells[d];
  Lister lister{e.tables, e.buffer};
  list_packings(*e.tables.packing, cells, add_key, &lister);
  if (stop_requested()) return false;
  if (lister.listed > e.buffer.capacity) return emit_subtree(e, path, path.depth + 1);

  SolutionKey* const keys = e.buffer.keys.get();
  std::sort(keys, keys + lister.listed);
  for (std::size_t k = 0; k < lister.listed; ++k)
    if (!report(e, path_of(e.tables, keys[k]))) return false;
  return true;
}

// A subtree below the first placement, with its share of the work in progress units.
struct Root {
  Path path;
  uint64_t weight;
};

std::vector<Root> first_placements(const SortedSearchTables& t, int32_t from, int32_t to) {
  std::vector<Root> roots;
  Path start;
  for_each_child(t, start, from, to, [&](Path& root) {
    roots.push_back({root, count_paths(t, root, WEIGHT_DEPTH)});
    return true;
  });
  return roots;
}

}  // namespace

SortedSearchTablesHolder make_sorted_search_tables(const OrientationTable prepared) {
  auto made = std::make_unique<SortedSearchTables>();
  SortedSearchTables& t = *made;
  t.prepared = prepared;
  if (!searchable_table(prepared)) return SortedSearchTablesHolder(made.release());
  fill_fit_table(prepared, t);
  t.sortable = sortable(t);
  if (t.sortable) t.packing = make_packing_tables(prepared);
  return SortedSearchTablesHolder(made.release());
}

void sorted_search_solutions(const SortedSearchTables& tables, SolutionCallback callback,
                             void* context, int32_t from, int32_t to, std::size_t capacity) {
  if (!tables.sortable) {
    search_solutions(tables.prepared, callback, context, from, to);
    return;
  }
  const std::vector<Root> roots = first_placements(tables, from, to);
  Emitter emitter{tables, callback, context, KeyBuffer(capacity)};
  for (std::size_t r = 0; r < roots.size() && !stop_requested(); ++r) {
    Path path = roots[r].path;
    if (!emit_subtree(emitter, path, r == 0 ? FIRST_SPLIT_DEPTH : 1)) return;
    run_progress().done.fetch_add(roots[r].weight, std::memory_order_relaxed);
  }
}

uint64_t sorted_search_work(const SortedSearchTables& tables, int32_t from, int32_t to) {
  if (!tables.sortable) return 0;
  const std::vector<Root> roots = first_placements(tables, from, to);
  return std::accumulate(roots.begin(), roots.end(), uint64_t{0},
                         [](uint64_t work, const Root& root) { return work + root.weight; });
}

void sorted_search_subtree(const SortedSearchTables& tables, SolutionCallback callback,
                           void* context, const Placement* prefix, int32_t length,
                           std::size_t capacity) {
  if (!tables.sortable) {
    search_subtree(tables.prepared, callback, context, prefix, length);
    return;
  }
  Path path;
  if (!replay_prefix(tables, prefix, length, path)) return;
  Emitter emitter{tables, callback, context, KeyBuffer(capacity)};
  emit_subtree(emitter, path, length);
}

bool sorts_solutions(const SortedSearchTables& tables) {
  return tables.sortable;
}

void sorted_search_solutions(const OrientationTable prepared, SolutionCallback callback,
                             void* context, int32_t from, int32_t to) {
  const auto tables = make_sorted_search_tables(prepared);
  run_progress().planned.fetch_add(sorted_search_work(*tables, from, to),
                                   std::memory_order_relaxed);
  sorted_search_solutions(*tables, callback, context, from, to);
}
