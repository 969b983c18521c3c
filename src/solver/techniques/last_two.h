#pragma once

#include <bit>
#include <cstdint>

#include "solver/count_state.h"
#include "solver/techniques/masked_lists.h"

// The last-two count: a node with two pieces left counts its fillings without a level of
// branching. The piece on the first empty cell has its first cube there, so it is one of the
// fits of the first cell's anchor list, and the other piece must be exactly what it leaves: one
// look-up of that placement. Each filling of the two is met once, by the piece that covers the
// first cell. Off (last_two_depth -1), such a node branches like any other and its children count
// their last piece.

// Whether `cells` are a searched placement of kind k.
template <typename Cells>
[[gnu::always_inline]] inline bool is_placement(const PuzzleTables<Cells>& t, int32_t kind,
                                                Cells cells) {
  const int32_t piece = t.kind_first[static_cast<std::size_t>(kind)];
  const int32_t cell = lowest_bit(cells);
  for (const PuzzleFit<Cells>* f = t.fits_begin(cell, piece); f != t.fits_end(cell, piece); ++f)
    if (f->cells == cells) return true;
  return false;
}

// The fillings of the last two pieces, kinds a and b (the same kind when both pieces are of
// one). No region cut pays here: the test of what is left is exact, and as cheap.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline void count_last_two(Counter<Cells>& s, Cells empty, int32_t depth,
                                                  int32_t a, int32_t b) {
  const PuzzleTables<Cells>& t = s.t;
  const MaskedList& list = t.anchor_lists[static_cast<std::size_t>(lowest_bit(empty))];
  uint64_t mask[KEPT_MASK_WORDS];
  fit_mask<FORM>(s, list, ~empty, mask);
  const FilledPiece<Cells>* listed = t.listed.data() + list.first;
  for (uint32_t w = 0; w < list.words(); ++w)
    for (uint64_t bits = w < KEPT_MASK_WORDS ? mask[w] : mask_word<FORM>(s, list, ~empty, w);
         bits != 0; bits &= bits - 1) {
      const FilledPiece<Cells>& f = listed[w * 64 + static_cast<uint32_t>(lowest_bit(bits))];
      const int32_t other = f.kind == a ? b : a;
      const Cells rest = empty & ~f.cells;
      if (!is_placement(t, other, rest)) continue;
      s.filled[depth] = f;
      s.filled[depth + 1] = {other, rest};
      count_found(s);
    }
}
