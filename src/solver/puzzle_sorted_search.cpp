#include "solver/puzzle_sorted_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <numeric>

#include "solver/progress.h"
#include "solver/stop.h"

// Representation. A path of the ordered search is held in place, as its placements and their cell
// bits depth by depth, the occupancy (wall included) and the pieces still free; a child is made
// and undone in the same Path<Cells>, so that the recursion over prefixes keeps a few words a level
// and fits a worker's small stack.
//
// A key packs a solution's (piece, orientation) pairs, depth 0 first and most significant, at
// pair_bits a pair (piece << ORIENTATION_BITS | orientation), pairs_per_word to a 64-bit word:
// comparing the words in order compares the pairs lexicographically, which is the ordered
// search's order. A buffer holds `capacity` keys of `words` words, and their order, which the sort
// permutes instead of the keys.

namespace {

constexpr int32_t ORIENTATION_BITS = 5;  // a piece has at most 24 orientations
// The first part is split this deep, so that its first solution is reported at once.
constexpr int32_t FIRST_SPLIT_DEPTH = 3;
// A part's weight is its number of paths this many levels below it: cheap to count, and close
// enough to the share of the work for ordering parts and for progress.
constexpr int32_t WEIGHT_LEVELS = 2;
// The keys a part may have at first to be sorted whole (PuzzleKeyBuffer::limit).
constexpr std::size_t FIRST_LIMIT = 256;
// Parts for listing in parallel are cut no deeper than this many placements.
constexpr int32_t MOST_PART_DEPTH = 4;

struct KeyShape {
  int32_t pair_bits;
  int32_t pairs_per_word;
  int32_t words;
};

template <typename Cells>
KeyShape key_shape(const PuzzleTables<Cells>& t) {
  const auto piece_bits =
      static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(t.piece_count - 1)));
  const int32_t pair_bits = piece_bits + ORIENTATION_BITS;
  const int32_t per_word = 64 / pair_bits;
  return {pair_bits, per_word, (t.piece_count + per_word - 1) / per_word};
}

template <typename Cells>
struct Path {
  Placement placements[MAX_PUZZLE_PIECES<Cells>];
  Cells cells[MAX_PUZZLE_PIECES<Cells>];
  Cells occupied = 0;
  Cells free_pieces = 0;
  int32_t depth = 0;
};

template <typename Cells>
Path<Cells> empty_path(const PuzzleTables<Cells>& t) {
  Path<Cells> path;
  path.occupied = t.wall;
  path.free_pieces =
      t.piece_count == CELL_BITS<Cells> ? ~Cells{0} : cell_bit<Cells>(t.piece_count) - 1;
  return path;
}

// The pieces the ordered search may put on the first cell for a listing of `first_piece` (-1:
// all).
template <typename Cells>
Cells first_pieces(const PuzzleTables<Cells>& t, int32_t first_piece) {
  if (first_piece < 0) return ~Cells{0};
  return first_piece < t.piece_count ? cell_bit<Cells>(first_piece) : 0;
}

// Calls step(path) for every child of `path` in the ordered search's order: its first empty cell
// covered by each free piece of `allowed` (a piece only after the lower-numbered pieces of its
// kind), ascending, in each fitting orientation in generation order, with the region cuts of the
// ordered search. step returns false to end the walk early, and then so does this. The child is
// made in `path` itself; every step, and the walk, returns with `path` as it was.
template <typename Cells, typename Step>
bool for_each_child(const PuzzleTables<Cells>& t, Path<Cells>& path, Cells allowed, Step step) {
  const int32_t d = path.depth;
  const int32_t cell = lowest_clear_bit(path.occupied);
  for (Cells pieces = path.free_pieces & allowed; pieces != 0; pieces &= pieces - 1) {
    const int32_t p = lowest_bit(pieces);
    if ((path.free_pieces & t.lower_of_kind[static_cast<std::size_t>(p)]) != 0) continue;
    for (const PuzzleFit<Cells>* f = t.fits_begin(cell, p); f != t.fits_end(cell, p); ++f) {
      if ((f->cells & path.occupied) != 0) continue;
      const Cells next = path.occupied | f->cells;
      if (d + 1 < t.piece_count && !regions_can_fill(t, next)) continue;
      path.placements[d] = {p, f->orientation};
      path.cells[d] = f->cells;
      path.occupied = next;
      path.free_pieces &= ~cell_bit<Cells>(p);
      path.depth = d + 1;
      const bool go_on = step(path);
      path.occupied &= ~f->cells;
      path.free_pieces |= cell_bit<Cells>(p);
      path.depth = d;
      if (!go_on) return false;
    }
  }
  return true;
}

template <typename Cells>
uint64_t count_paths(const PuzzleTables<Cells>& t, Path<Cells>& path, int32_t levels) {
  if (levels == 0 || path.depth == t.piece_count) return 1;
  uint64_t paths = 0;
  for_each_child(t, path, ~Cells{0}, [&](Path<Cells>& child) {
    paths += count_paths(t, child, levels - 1);
    return true;
  });
  return paths;
}

// Appends the placement of `piece` in `orientation` on the first empty cell; false when it is no
// such placement (never for a path of the ordered search).
template <typename Cells>
bool extend(const PuzzleTables<Cells>& t, Path<Cells>& path, Placement placement) {
  const int32_t cell = lowest_clear_bit(path.occupied);
  const int32_t p = placement.piece;
  if (p < 0 || p >= t.piece_count || cell == CELL_BITS<Cells>) return false;
  const PuzzleFit<Cells>* f = t.fits_begin(cell, p);
  while (f != t.fits_end(cell, p) && f->orientation != placement.orientation) ++f;
  if (f == t.fits_end(cell, p) || (f->cells & path.occupied) != 0) return false;
  path.placements[path.depth] = placement;
  path.cells[path.depth] = f->cells;
  path.occupied |= f->cells;
  path.free_pieces &= ~cell_bit<Cells>(p);
  ++path.depth;
  return true;
}

// The pieces of a path as the counting search takes them.
template <typename Cells>
void fill_path(const PuzzleTables<Cells>& t, const Path<Cells>& path, FilledPiece<Cells>* filled) {
  for (int32_t d = 0; d < path.depth; ++d)
    filled[d] = {t.kind_of[static_cast<std::size_t>(path.placements[d].piece)], path.cells[d]};
}

}  // namespace

struct PuzzleKeyBuffer {
  KeyShape shape;
  std::size_t capacity;
  // Trivial, so that no page is written before keys go into it.
  std::unique_ptr<uint64_t[]> keys;
  std::unique_ptr<uint32_t[]> order;
  // The most keys a part may have to be sorted whole: small at first, so that the first lines do
  // not wait for a full buffer's fillings to be found in every part that proves too large on the
  // way down to one that is not (with many identical pieces each takes a class test), then
  // doubled after each part listed up to the capacity.
  std::size_t limit;
};

void PuzzleKeyBufferFree::operator()(PuzzleKeyBuffer* buffer) const {
  delete buffer;
}

template <typename Cells>
PuzzleKeyBufferHolder make_puzzle_key_buffer(const PuzzleTables<Cells>& tables,
                                             std::size_t capacity, std::size_t bytes) {
  const KeyShape shape = key_shape(tables);
  const std::size_t key_bytes = static_cast<std::size_t>(shape.words) * sizeof(uint64_t);
  if (capacity == 0) capacity = bytes / (key_bytes + sizeof(uint32_t));
  capacity = std::clamp<std::size_t>(capacity, 1, UINT32_MAX);
  auto* buffer =
      new PuzzleKeyBuffer{shape, capacity, nullptr, nullptr, std::min(capacity, FIRST_LIMIT)};
  PuzzleKeyBufferHolder holder(buffer);
  buffer->keys =
      std::make_unique_for_overwrite<uint64_t[]>(capacity * static_cast<std::size_t>(shape.words));
  buffer->order = std::make_unique_for_overwrite<uint32_t[]>(capacity);
  return holder;
}

namespace {

// The context of find_puzzle_fillings while a part's keys are gathered.
template <typename Cells>
struct Gatherer {
  const PuzzleTables<Cells>& t;
  PuzzleKeyBuffer& buffer;
  std::size_t limit;       // at most the buffer's capacity
  std::size_t listed = 0;  // passes the limit by one when the part overflows
};

// Thrown by add_key at the first filling past the gatherer's limit: the part is then listed as
// the parts below its next placement, so nothing more of its search is worth finding. Leaving the
// counting search from within (it holds its state in locals only) costs nothing on its path;
// the throw makes the one small allocation of an exception, once per part that overflows.
struct PartOverflows {};

template <typename Cells>
void add_key(const FilledPiece<Cells>* filled, void* context) {
  auto& g = *static_cast<Gatherer<Cells>*>(context);
  if (g.listed++ >= g.limit) throw PartOverflows{};
  Placement pairs[MAX_PUZZLE_PIECES<Cells>];
  bool on_representative = true;
  [[maybe_unused]] const bool placed =
      filling_key(g.t, filled, g.t.piece_count, pairs, on_representative);
  assert(placed && on_representative);
  const KeyShape& shape = g.buffer.shape;
  uint64_t* key = g.buffer.keys.get() + (g.listed - 1) * static_cast<std::size_t>(shape.words);
  std::fill(key, key + shape.words, uint64_t{0});
  for (int32_t d = 0; d < g.t.piece_count; ++d) {
    const auto pair = static_cast<uint64_t>(pairs[d].piece) << ORIENTATION_BITS |
                      static_cast<uint64_t>(pairs[d].orientation);
    key[d / shape.pairs_per_word] |=
        pair << (shape.pair_bits * (shape.pairs_per_word - 1 - d % shape.pairs_per_word));
  }
}

template <typename Cells>
struct Emitter {
  const PuzzleTables<Cells>& t;
  PuzzleSolutionCallback<Cells> callback;
  void* context;
  PuzzleKeyBuffer& buffer;
  Path<Cells> path;      // the part being listed
  Path<Cells> solution;  // a solution rebuilt from its key
  FilledPiece<Cells> filled[MAX_PUZZLE_PIECES<Cells>];
};

// Rebuilds a solution from its key as the ordered search places it, into e.solution.
template <typename Cells>
void rebuild(Emitter<Cells>& e, const uint64_t* key) {
  const KeyShape& shape = e.buffer.shape;
  const uint64_t mask = (uint64_t{1} << shape.pair_bits) - 1;
  e.solution = empty_path(e.t);
  for (int32_t d = 0; d < e.t.piece_count; ++d) {
    const uint64_t pair =
        key[d / shape.pairs_per_word] >>
            (shape.pair_bits * (shape.pairs_per_word - 1 - d % shape.pairs_per_word)) &
        mask;
    const Placement placement{static_cast<int32_t>(pair >> ORIENTATION_BITS),
                              static_cast<int32_t>(pair & ((1u << ORIENTATION_BITS) - 1))};
    [[maybe_unused]] const bool placed = extend(e.t, e.solution, placement);
    assert(placed);
  }
}

// Reports the solutions below e.path in order, sorting them in parts no shallower than
// `split_depth`; false once a stop has been requested. e.path is as it was on return.
template <typename Cells>
bool emit_subtree(Emitter<Cells>& e, int32_t split_depth) {
  Path<Cells>& path = e.path;
  if (path.depth < split_depth && path.depth < e.t.piece_count)
    return for_each_child(e.t, path, ~Cells{0},
                          [&e, split_depth](Path<Cells>&) { return emit_subtree(e, split_depth); });

  fill_path(e.t, path, e.filled);
  Gatherer<Cells> gatherer{e.t, e.buffer, e.buffer.limit};
  try {
    find_puzzle_fillings(e.t, e.filled, path.depth, add_key<Cells>, &gatherer);
  } catch (const PartOverflows&) {
    return !stop_requested() && emit_subtree(e, path.depth + 1);
  }
  if (stop_requested()) return false;

  const auto words = static_cast<std::size_t>(e.buffer.shape.words);
  const uint64_t* const keys = e.buffer.keys.get();
  uint32_t* const order = e.buffer.order.get();
  std::iota(order, order + gatherer.listed, uint32_t{0});
  std::sort(order, order + gatherer.listed, [keys, words](uint32_t a, uint32_t b) {
    const uint64_t* ka = keys + a * words;
    const uint64_t* kb = keys + b * words;
    return std::lexicographical_compare(ka, ka + words, kb, kb + words);
  });
  for (std::size_t k = 0; k < gatherer.listed; ++k) {
    rebuild(e, keys + order[k] * words);
    if (stop_requested()) return false;
    e.callback(e.solution.placements, e.solution.cells, e.context);
  }
  e.buffer.limit = std::min(e.buffer.limit * 2, e.buffer.capacity);
  return true;
}

}  // namespace

template <typename Cells>
void sorted_list_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece,
                                  PuzzleSolutionCallback<Cells> callback, void* context,
                                  std::size_t capacity) {
  const PuzzleKeyBufferHolder buffer = make_puzzle_key_buffer(tables, capacity);
  Emitter<Cells> e{tables, callback, context, *buffer, empty_path(tables), {}, {}};
  bool first = true;
  for_each_child(tables, e.path, first_pieces(tables, first_piece), [&](Path<Cells>& root) {
    const uint64_t weight = count_paths(tables, root, WEIGHT_LEVELS);
    if (!emit_subtree(e, first ? FIRST_SPLIT_DEPTH : 1)) return false;
    first = false;
    run_progress().done.fetch_add(weight, std::memory_order_relaxed);
    return !stop_requested();
  });
}

template <typename Cells>
uint64_t sorted_puzzle_work(const PuzzleTables<Cells>& tables, int32_t first_piece) {
  Path<Cells> path = empty_path(tables);
  uint64_t work = 0;
  for_each_child(tables, path, first_pieces(tables, first_piece), [&](Path<Cells>& root) {
    work += count_paths(tables, root, WEIGHT_LEVELS);
    return true;
  });
  return work;
}

namespace {

template <typename Cells>
void record_part(PuzzleListParts& parts, const Path<Cells>& path, uint64_t weight) {
  parts.prefixes.insert(parts.prefixes.end(), path.placements, path.placements + path.depth);
  parts.ends.push_back(parts.prefixes.size());
  parts.worker.push_back(path.placements[0].piece);
  parts.weight.push_back(std::max<uint64_t>(weight, 1));
}

// Records the parts below `path`, whose weight is `weight`: itself, or when it weighs more than
// `most`, its children, each with its share of the weight by its own paths.
template <typename Cells>
void split_part(const PuzzleTables<Cells>& t, Path<Cells>& path, uint64_t weight, uint64_t most,
                PuzzleListParts& parts) {
  if (weight <= most || path.depth >= MOST_PART_DEPTH || path.depth == t.piece_count) {
    record_part(parts, path, weight);
    return;
  }
  std::vector<uint64_t> paths;
  for_each_child(t, path, ~Cells{0}, [&](Path<Cells>& child) {
    paths.push_back(count_paths(t, child, WEIGHT_LEVELS));
    return true;
  });
  const uint64_t all = std::accumulate(paths.begin(), paths.end(), uint64_t{0});
  std::size_t k = 0;
  for_each_child(t, path, ~Cells{0}, [&](Path<Cells>& child) {
    // The share in floating point: weight times paths can pass 64 bits.
    const double share =
        all == 0 ? 0.0 : static_cast<double>(paths[k++]) / static_cast<double>(all);
    split_part(t, child, static_cast<uint64_t>(share * static_cast<double>(weight)), most, parts);
    return true;
  });
}

}  // namespace

template <typename Cells>
PuzzleListParts split_puzzle_listing(const PuzzleTables<Cells>& tables, uint64_t split_share) {
  Path<Cells> path = empty_path(tables);
  std::vector<uint64_t> weights;
  for_each_child(tables, path, ~Cells{0}, [&](Path<Cells>& root) {
    weights.push_back(count_paths(tables, root, WEIGHT_LEVELS));
    return true;
  });
  const uint64_t whole = std::accumulate(weights.begin(), weights.end(), uint64_t{0});
  const uint64_t most = split_share == 0 ? UINT64_MAX : whole / split_share;
  PuzzleListParts parts;
  std::size_t k = 0;
  for_each_child(tables, path, ~Cells{0}, [&](Path<Cells>& root) {
    split_part(tables, root, weights[k++], most, parts);
    return true;
  });
  return parts;
}

namespace {

// The path of a part, placed from the empty path; false when its prefix is no path of the
// ordered search.
template <typename Cells>
bool part_path(const PuzzleTables<Cells>& tables, const PuzzleListParts& parts, std::size_t part,
               Path<Cells>& path) {
  path = empty_path(tables);
  const std::size_t begin = part == 0 ? 0 : parts.ends[part - 1];
  for (std::size_t k = begin; k < parts.ends[part]; ++k)
    if (!extend(tables, path, parts.prefixes[k])) return false;
  return true;
}

}  // namespace

template <typename Cells>
void sorted_list_puzzle_part(const PuzzleTables<Cells>& tables, const PuzzleListParts& parts,
                             std::size_t part, PuzzleSolutionCallback<Cells> callback,
                             void* context, PuzzleKeyBuffer& buffer) {
  Emitter<Cells> e{tables, callback, context, buffer, empty_path(tables), {}, {}};
  if (!part_path(tables, parts, part, e.path)) return;
  emit_subtree(e, e.path.depth);
}

template <typename Cells>
SolutionCount count_puzzle_listing_part(const PuzzleTables<Cells>& tables,
                                        const PuzzleListParts& parts, std::size_t part,
                                        int32_t depth) {
  Path<Cells> path;
  if (!part_path(tables, parts, part, path)) return 0;
  FilledPiece<Cells> filled[MAX_PUZZLE_PIECES<Cells>];
  fill_path(tables, path, filled);
  return find_puzzle_fillings(tables, filled, std::min(depth, path.depth),
                              PuzzleFillingSink<Cells>{nullptr}, nullptr);
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_SORTED_FOR(Cells)                                                                   \
  template PuzzleKeyBufferHolder make_puzzle_key_buffer(const PuzzleTables<Cells>&, std::size_t, \
                                                        std::size_t);                            \
  template void sorted_list_puzzle_solutions(const PuzzleTables<Cells>&, int32_t,                \
                                             PuzzleSolutionCallback<Cells>, void*, std::size_t); \
  template uint64_t sorted_puzzle_work(const PuzzleTables<Cells>&, int32_t);                     \
  template PuzzleListParts split_puzzle_listing(const PuzzleTables<Cells>&, uint64_t);           \
  template void sorted_list_puzzle_part(const PuzzleTables<Cells>&, const PuzzleListParts&,      \
                                        std::size_t, PuzzleSolutionCallback<Cells>, void*,       \
                                        PuzzleKeyBuffer&);                                       \
  template SolutionCount count_puzzle_listing_part(const PuzzleTables<Cells>&,                   \
                                                   const PuzzleListParts&, std::size_t, int32_t);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_SORTED_FOR)
