// The counting search of a general puzzle: the recursion and its entry points (puzzle_search.h).
// Each technique it applies is a file of its own under techniques/, with its switch in
// techniques.h; this file is the loop that strings them together.
//
// The representation. A node is the occupancy (the cells covered and the wall bits: bit order is
// scan order, puzzle_tables.h) and the kinds left (free_kinds, and remaining[k] pieces of kind k).
// Its children are the placements over one empty cell that fit: every filling below the node
// covers that cell with exactly one of them, so the children's fillings are the node's, each once.
// Identical pieces are one kind, so each filling of the shape is met once, not once for each
// order of its identical pieces.
//
// Invariants on entry to count_next at `depth` (count_from sets them at a node that no
// count_with led to; count_with keeps them for the child):
// - filled[0, depth) are the pieces placed, without overlap, covering `occupied` but the wall;
//   take() has been called for each, so free_kinds and remaining[] are what is left;
// - empty_cells[depth] is the number of empty cells, and one_region[depth] tells whether they
//   are one face-connected region (false when unknown: it only lets the region cut skip work);
// - where the node's children are cut (cut_child, which once false stays false below), every
//   empty region of the node passed the region cuts (regions_can_fill, at the roots and in the
//   lead; can_fill_after at its parent): a child's cut need only look at the region its piece
//   lies in.
// On return from count_next, count is increased by the classes below the node and the counter is
// otherwise as on entry: count_with gives back what it takes, the memo's slot aside.
//
// Nothing is allocated once a count runs (but the parts a split records); a level of the
// recursion keeps to a few hundred bytes of the stack (KEPT_MASK_WORDS), and it is at most
// MAX_PUZZLE_PIECES + 1 levels deep.

#include "solver/puzzle_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "solver/count_branch.h"
#include "solver/count_state.h"
#include "solver/cpu_form.h"
#include "solver/stop.h"
#include "solver/techniques/last_two.h"
#include "solver/techniques/lead.h"
#include "solver/techniques/memo.h"
#include "solver/techniques/orbits.h"
#include "solver/techniques/region_cut.h"

namespace {

// The most levels of count_next a parallel count is split below its roots.
constexpr int32_t MAX_SPLIT_LEVELS = 3;

// count_next<FORM> is the recursion of the form (CountRecursion, below the node's steps).
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_next(Counter<Cells>& s, Cells occupied, int32_t depth);

// The path filled[0, depth) is a part of a split count.
template <typename Cells>
void record_part(Counter<Cells>& s, int32_t depth) {
  ++s.parts_met;
  if (s.parts == nullptr) return;
  s.parts->paths.insert(s.parts->paths.end(), s.filled, s.filled + depth);
  s.parts->ends.push_back(s.parts->paths.size());
}

// Places the piece and counts below it, when the child's regions can be filled.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_with(Counter<Cells>& s, Cells occupied, int32_t depth,
                                              int32_t kind, Cells cells, Cells next_to,
                                              const PlacementRing<Cells>* ring) {
  bool child_one_region = false;
  const int32_t left = s.empty_cells[depth] - s.t.kind_size[static_cast<std::size_t>(kind)];
  if (cut_child(s.t, depth) && !can_fill_after(s, occupied, cells, next_to, ring, left,
                                               s.one_region[depth], child_one_region))
    return;
  take(s, kind);
  s.filled[depth] = {kind, cells};
  s.one_region[depth + 1] = child_one_region;
  s.empty_cells[depth + 1] = left;
  count_next<FORM>(s, occupied | cells, depth + 1);
  give_back(s, kind);
}

// The node's classes: a full path is a filling; two pieces left are counted at once
// (last_two.h); one left is a filling where what is empty is one of its placements; otherwise
// the node's count is the memo's, or the sum over the children of the cell it branches on.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_branches(Counter<Cells>& s, Cells occupied,
                                                  int32_t depth) {
  const PuzzleTables<Cells>& t = s.t;
  const Cells empty = ~occupied;
  if (depth == t.piece_count) {  // only for a path that fills the shape
    count_found(s);
    return;
  }
  if (depth == s.last_two_depth) {
    const int32_t a = lowest_bit(s.free_kinds);
    const uint64_t others = s.free_kinds & ~kind_bit(a);
    count_last_two<FORM>(s, empty, depth, a, others == 0 ? a : lowest_bit(others));
    return;
  }
  if (depth + 1 == t.piece_count) {  // without the last-two count, or a part split there
    const int32_t k = lowest_bit(s.free_kinds);
    if (is_placement(t, k, empty)) {
      s.filled[depth] = {k, empty};
      count_found(s);
    }
    return;
  }
  typename PuzzleCountMemo<Cells>::Slot* slot = nullptr;
  if (s.memo != nullptr && t.piece_count - depth == MEMO_PIECES_LEFT) {
    slot = memo_slot(s, occupied);
    if (slot->occupied == occupied && slot->kinds == s.free_kinds) {
      s.count += slot->count;
      return;
    }
  }
  const SolutionCount before = s.count;
  uint64_t masks[2][KEPT_MASK_WORDS];
  const Branch branch = choose_branch<FORM>(s, occupied, masks);
  for_each_branch_fit<FORM>(s, branch, occupied,
                            [&s, occupied, depth](int32_t kind, Cells cells, Cells next_to,
                                                  const PlacementRing<Cells>* ring) {
                              count_with<FORM>(s, occupied, depth, kind, cells, next_to, ring);
                            });
  if (slot != nullptr && s.count - before <= UINT32_MAX)
    *slot = {occupied, static_cast<uint32_t>(s.free_kinds),
             static_cast<uint32_t>(s.count - before)};
}

// Adds the classes below the node to the count; a count that is splitting records the node as a
// part at split_depth instead. The stop request is looked at only in the first levels below where
// the count started: a subtree below them is counted whole.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_next_body(Counter<Cells>& s, Cells occupied,
                                                   int32_t depth) {
  if (depth == s.split_depth) {
    record_part(s, depth);
    return;
  }
  if (depth < s.stop_depth && stop_requested()) return;
  count_branches<FORM>(s, occupied, depth);
}

// The recursion, a function per form, so that each form's can be compiled for its instructions
// (the counts of bits above all).
template <CountForm FORM, typename Cells>
struct CountRecursion {
  [[gnu::noinline]] static void next(Counter<Cells>& s, Cells occupied, int32_t depth) {
    count_next_body<FORM>(s, occupied, depth);
  }
};

#if defined(__x86_64__)
template <typename Cells>
struct CountRecursion<CountForm::avx2, Cells> {
  [[gnu::noinline, gnu::target("avx2,bmi,bmi2,popcnt")]] static void next(Counter<Cells>& s,
                                                                          Cells occupied,
                                                                          int32_t depth) {
    count_next_body<CountForm::avx2>(s, occupied, depth);
  }
};
#endif

template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_next(Counter<Cells>& s, Cells occupied, int32_t depth) {
  CountRecursion<FORM, Cells>::next(s, occupied, depth);
}

// The root of a count: the first piece's placements on the first cell (for first_piece >= 0),
// then the lead, each root branch reported to `visit(occupied, depth)` with the path in `filled`.
template <typename Cells, typename Visit>
void for_each_root(Counter<Cells>& s, int32_t first_piece, Visit visit) {
  const PuzzleTables<Cells>& t = s.t;
  // Every node of the count below passed the region cuts (see can_fill_after), the bare shape too.
  if (!regions_can_fill(t, t.wall)) return;
  if (first_piece < 0) {
    for_each_lead(s, t.wall, 0, visit);
    return;
  }
  if (first_piece >= t.piece_count || t.lower_of_kind[static_cast<std::size_t>(first_piece)] != 0)
    return;
  const int32_t k = t.kind_of[static_cast<std::size_t>(first_piece)];
  const int32_t cell = lowest_clear_bit(t.wall);
  for (const PuzzleFit<Cells>* f = t.fits_begin(cell, first_piece);
       f != t.fits_end(cell, first_piece); ++f) {
    if (t.piece_count > 1 && !regions_can_fill(t, t.wall | f->cells)) continue;
    take(s, k);
    s.filled[0] = {k, f->cells};
    for_each_lead(s, t.wall | f->cells, 1, visit);
    give_back(s, k);
  }
}

// count_next at a node that no count_with led to.
template <typename Cells>
void count_from(Counter<Cells>& s, Cells occupied, int32_t depth) {
  s.one_region[depth] = is_one_region(s.t, occupied);
  s.empty_cells[depth] = bit_count(~occupied);
  switch (s.form) {
    case CountForm::avx2:
      count_next<CountForm::avx2>(s, occupied, depth);
      break;
    case CountForm::unmasked:
      count_next<CountForm::unmasked>(s, occupied, depth);
      break;
    case CountForm::baseline:
      count_next<CountForm::baseline>(s, occupied, depth);
      break;
  }
}

// Puts the pieces of a path on the board as placed: returns the occupancy.
template <typename Cells>
Cells place_path(Counter<Cells>& s, const FilledPiece<Cells>* path, int32_t depth) {
  Cells occupied = s.t.wall;
  for (int32_t d = 0; d < depth; ++d) {
    take(s, path[d].kind);
    s.filled[d] = path[d];
    occupied |= path[d].cells;
  }
  return occupied;
}

// Counts below a node that no count_with led to: a full board is one filling.
template <typename Cells>
void search_below(Counter<Cells>& s, Cells occupied, int32_t depth) {
  if (occupied == PuzzleTables<Cells>::FULL_BOARD)
    count_found(s);
  else
    count_from(s, occupied, depth);
}

// Records every part `extra` levels of count_next below the roots (none deeper than the last
// piece's level, where count_next would count instead of branching), in search order.
template <typename Cells>
void split_count(Counter<Cells>& s, int32_t extra) {
  const int32_t last = s.t.piece_count - 1;
  s.last_two_depth = -1;
  for_each_root(s, -1, [&s, extra, last](Cells occupied, int32_t depth) {
    if (extra == 0 || occupied == PuzzleTables<Cells>::FULL_BOARD) {
      record_part(s, depth);
      return;
    }
    s.split_depth = std::min(depth + extra, last);
    count_from(s, occupied, depth);
  });
}

}  // namespace

template <typename Cells>
Counter<Cells> make_counter(const PuzzleTables<Cells>& t) {
  Counter<Cells> s{t};
  for (int32_t k = 0; k < t.kind_total; ++k) {
    s.remaining[k] = t.kind_count[static_cast<std::size_t>(k)];
    s.free_kinds |= kind_bit(k);
  }
  s.local_cuts = t.cut_isolated;
  s.last_two_depth = t.techniques.last_two ? t.piece_count - 2 : -1;
  s.form = !t.techniques.masked_lists               ? CountForm::unmasked
           : chosen_cpu_form() == CpuForm::baseline ? CountForm::baseline
                                                    : CountForm::avx2;
  s.one_size = std::all_of(t.kind_size.begin(), t.kind_size.end(),
                           [&t](int32_t size) { return size == t.kind_size[0]; });
  return s;
}

template <typename Cells>
SolutionCount count_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece) {
  Counter<Cells> s = make_counter(tables);
  for_each_root(s, first_piece,
                [&s](Cells occupied, int32_t depth) { search_below(s, occupied, depth); });
  return s.count;
}

template <typename Cells>
PuzzleCountParts<Cells> split_puzzle_count(const PuzzleTables<Cells>& tables, std::size_t enough,
                                           std::size_t most) {
  // The shallowest split with `enough` parts, or the deepest with no more than `most`; one level
  // multiplies the parts by the fits of a cell, a few dozen at most.
  int32_t chosen = 0;
  for (int32_t extra = 0; extra <= MAX_SPLIT_LEVELS; ++extra) {
    Counter<Cells> s = make_counter(tables);
    split_count(s, extra);
    if (extra > 0 && s.parts_met > most) break;
    chosen = extra;
    if (s.parts_met >= enough) break;
  }
  PuzzleCountParts<Cells> parts;
  Counter<Cells> s = make_counter(tables);
  s.parts = &parts;
  split_count(s, chosen);
  return parts;
}

template <typename Cells>
SolutionCount count_puzzle_part(const PuzzleTables<Cells>& tables,
                                const PuzzleCountParts<Cells>& parts, std::size_t part,
                                PuzzleCountMemo<Cells>* memo) {
  Counter<Cells> s = make_counter(tables);
  if (memo != nullptr && !memo->slots.empty()) {
    s.memo = memo->slots.data();
    s.memo_shift = 64 - MEMO_SLOT_BITS;
  }
  const std::size_t begin = part == 0 ? 0 : parts.ends[part - 1];
  const auto depth = static_cast<int32_t>(parts.ends[part] - begin);
  search_below(s, place_path(s, parts.paths.data() + begin, depth), depth);
  return s.count;
}

template <typename Cells>
SolutionCount find_puzzle_fillings(const PuzzleTables<Cells>& tables,
                                   const FilledPiece<Cells>* path, int32_t depth,
                                   PuzzleFillingSink<Cells> sink, void* context) {
  Counter<Cells> s = make_counter(tables);
  s.sink = sink;
  s.sink_context = context;
  // The lead first, as the count places it: below a short path that is what keeps the search
  // as narrow as the count's. The stop request is looked at in the first levels below the lead,
  // wherever they lie, as a count looks at it below its roots.
  for_each_lead(s, place_path(s, path, depth), depth, [&s](Cells occupied, int32_t d) {
    s.stop_depth = d + STOP_CHECK_DEPTH;
    if (!stop_requested()) search_below(s, occupied, d);
  });
  return s.count;
}

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> make_count_tables(const Puzzle& puzzle,
                                                             const Techniques& techniques) {
  std::unique_ptr<PuzzleTables<Cells>> t = narrowest_tables(
      puzzle, build_puzzle_tables<Cells>(puzzle, TablesFor::counting, -1, techniques));
  t->constrained = descended_lead(*t);
  return t;
}

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> make_list_tables(const Puzzle& puzzle,
                                                            const Techniques& techniques) {
  std::unique_ptr<PuzzleTables<Cells>> t =
      build_puzzle_tables<Cells>(puzzle, TablesFor::listing, -1, techniques);
  choose_constrained(*t);
  if (t->constrained.empty()) t->constrained = descended_lead(*t);
  return t;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_COUNT_FOR(Cells)                                                                  \
  template Counter<Cells> make_counter(const PuzzleTables<Cells>&);                            \
  template SolutionCount count_puzzle_solutions(const PuzzleTables<Cells>&, int32_t);          \
  template PuzzleCountParts<Cells> split_puzzle_count(const PuzzleTables<Cells>&, std::size_t, \
                                                      std::size_t);                            \
  template SolutionCount count_puzzle_part(const PuzzleTables<Cells>&,                         \
                                           const PuzzleCountParts<Cells>&, std::size_t,        \
                                           PuzzleCountMemo<Cells>*);                           \
  template SolutionCount find_puzzle_fillings(const PuzzleTables<Cells>&,                      \
                                              const FilledPiece<Cells>*, int32_t,              \
                                              PuzzleFillingSink<Cells>, void*);                \
  template std::unique_ptr<const PuzzleTables<Cells>> make_count_tables(const Puzzle&,         \
                                                                        const Techniques&);    \
  template std::unique_ptr<const PuzzleTables<Cells>> make_list_tables(const Puzzle&,          \
                                                                       const Techniques&);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_COUNT_FOR)
