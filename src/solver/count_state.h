#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/puzzle_search.h"
#include "solver/puzzle_tables.h"

// The state of one counting search of a general puzzle (puzzle_search.cpp runs it; the files of
// solver/techniques/ read and change it), made by make_counter for one thread and one count.

// The first levels below where a count starts, at which it looks at the stop request.
constexpr int32_t STOP_CHECK_DEPTH = 4;

// The most words of a mask that the counting search keeps while it branches over it, 512
// placements, more than any list of the cubes of puzzles/ holds (the later words of a longer
// list's mask are made again as the branches reach them). So a level of the recursion keeps to a
// few hundred bytes of the stack.
constexpr uint32_t KEPT_MASK_WORDS = 8;
static_assert(KEPT_MASK_WORDS == 2 * POCKET_LANES && KEPT_MASK_WORDS <= FIT_MASK_PAD_WORDS + 1);

// The forms the recursion is compiled in, one chosen per count: the portable one; the same with
// AVX2 (and BMI, POPCNT) where the CPU has them; and the portable one testing each placement of a
// list for itself, for tables without masks (masked_lists off).
enum class CountForm { baseline, avx2, unmasked };

template <typename Cells>
struct Counter {
  const PuzzleTables<Cells>& t;
  SolutionCount count = 0;
  uint64_t free_kinds = 0;  // bit k: a piece of kind k is left
  int32_t remaining[MAX_PUZZLE_PIECES<Cells>] = {};
  // At each depth of the path: the empty cells left, and whether they are one face-connected
  // region.
  int32_t empty_cells[MAX_PUZZLE_PIECES<Cells> + 1] = {};
  bool one_region[MAX_PUZZLE_PIECES<Cells> + 1] = {};
  // The region cuts may look only at the placed piece's region (see can_fill_after), and the
  // pieces all have the same size.
  bool local_cuts = false;
  bool one_size = false;
  FilledPiece<Cells> filled[MAX_PUZZLE_PIECES<Cells>] = {};
  // The depth whose node counts its last two pieces at once (count_last_two; -1: none).
  int32_t last_two_depth = -1;
  // When splitting a count: the depth at which count_next records its path as a part instead of
  // searching on (-1: never), the parts met so far, and where to store them (null: only count).
  int32_t split_depth = -1;
  std::size_t parts_met = 0;
  PuzzleCountParts<Cells>* parts = nullptr;
  // Where each counted filling goes as well, when listing (null: only count).
  PuzzleFillingSink<Cells> sink = nullptr;
  void* sink_context = nullptr;
  // count_next looks at the stop request above this depth: the first levels below where it starts.
  int32_t stop_depth = STOP_CHECK_DEPTH;
  CountForm form = CountForm::baseline;
  // fit_mask's own: the rows of a list's probes, here rather than on the recursion's stack.
  const uint64_t* rows[MAX_PROBES<Cells>] = {};
  // The memo's slots (null: none) and the shift that makes a slot number of a state's hash.
  typename PuzzleCountMemo<Cells>::Slot* memo = nullptr;
  int32_t memo_shift = 64;
};

// A counter for the tables, with every piece free, in the form the tables and the CPU call for.
template <typename Cells>
Counter<Cells> make_counter(const PuzzleTables<Cells>& t);

// The bit of kind k in free_kinds.
inline uint64_t kind_bit(int32_t kind) {
  return uint64_t{1} << kind;
}

// A piece of the kind placed, and taken back.
template <typename Cells>
void take(Counter<Cells>& s, int32_t kind) {
  if (--s.remaining[kind] == 0) s.free_kinds &= ~kind_bit(kind);
}

template <typename Cells>
void give_back(Counter<Cells>& s, int32_t kind) {
  if (s.remaining[kind]++ == 0) s.free_kinds |= kind_bit(kind);
}

// filled[0, piece_count) is a filling: counted, unless the class test keeps another member.
template <typename Cells>
void count_found(Counter<Cells>& s) {
  if (s.t.needs_test && !least_of_class(s.t, s.filled)) return;
  ++s.count;
  if (s.sink != nullptr) s.sink(s.filled, s.sink_context);
}

// The face neighbours of a set of cell bits, as neighbour_cells, with the shifts of the box layout
// in line.
template <typename Cells>
[[gnu::always_inline]] inline Cells near(const PuzzleTables<Cells>& t, Cells set) {
  if (!t.box_layout) return neighbour_cells(t, set);
  const Cells along_z = t.flat ? 0 : (set >> t.step_z) | (set << t.step_z);
  return (((set >> 1) & t.not_last_x) | ((set << 1) & t.not_first_x) |
          ((set >> t.step_y) & t.not_last_y) | ((set << t.step_y) & t.not_first_y) | along_z) &
         ~t.wall;
}

// POCKET_LANES words at a time (placements of a pocket list, words of a mask): the compiler makes
// these of whatever vector instructions the form has.
using Lanes = uint64_t __attribute__((vector_size(POCKET_LANES * sizeof(uint64_t))));

// The list a node branches on and how many of its placements fit (0: the node has no child):
// the mask of those that fit of a masked list (`pocket` -1), or a pocket list, row `pocket`.
struct Branch {
  const MaskedList* list;
  uint64_t* mask;
  int32_t fits;
  int32_t pocket;
};
