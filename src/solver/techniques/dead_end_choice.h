#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "solver/count_state.h"
#include "solver/techniques/masked_lists.h"

// The dead-end choice of flat boxes: a node branches on the first empty cell, unless a cell with
// one empty neighbour has as few fits or fewer. Such a cell must be covered together with that
// neighbour, so it often has very few, and its fits are exactly the placements of its pair list
// (pair_lists in puzzle_tables.h) that fit: every placement over it covers no other neighbour.
// Any empty cell will do to branch on, since every filling covers each of them once; the count is
// the same whichever is taken. Off (no pair lists, dead_end_choice false in the tables), or where
// the tables have no box layout, a node branches on the first empty cell.

// The cells with one empty neighbour whose fits are weighed besides the first empty cell.
constexpr int32_t DEAD_END_CANDIDATES = 3;
// At most this many fits on the first empty cell are taken without weighing other cells.
constexpr int32_t FIRST_ONLY_FITS = 2;

// The empty cells with exactly one empty face neighbour (none without pair lists).
template <typename Cells>
[[gnu::always_inline]] inline Cells dead_end_cells(const PuzzleTables<Cells>& t, Cells empty) {
  if (!t.dead_end_choice) return 0;
  const Cells directions[6] = {
      (empty >> 1) & t.not_last_x,        (empty << 1) & t.not_first_x,
      (empty >> t.step_y) & t.not_last_y, (empty << t.step_y) & t.not_first_y,
      t.flat ? 0 : empty >> t.step_z,     t.flat ? 0 : empty << t.step_z};
  Cells ones = 0;
  Cells twos = 0;
  for (const Cells d : directions) {
    twos |= ones & d;
    ones |= d;
  }
  return empty & ones & ~twos;
}

// The first empty cell, unless one of the first cells with one empty neighbour has as few fits
// or fewer (the first of those with the fewest). The first cell's list is read first: it is in the
// cache more often, and a node it leaves no fit has no child, whichever cell it branched on.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline Branch choose_dead_end(Counter<Cells>& s, Cells occupied,
                                                     uint64_t (&masks)[2][KEPT_MASK_WORDS]) {
  const PuzzleTables<Cells>& t = s.t;
  const Cells empty = ~occupied;
  const int32_t first = lowest_bit(empty);
  Branch best{&t.anchor_lists[static_cast<std::size_t>(first)], masks[0], 0, -1};
  uint64_t* other_mask = masks[1];
  best.fits = fit_mask<FORM>(s, *best.list, occupied, best.mask);
  if (best.fits == 0) return best;
  bool best_is_first = true;
  Cells candidates = dead_end_cells(t, empty) & ~(Cells{1} << first);
  for (int32_t n = 0; n < DEAD_END_CANDIDATES && candidates != 0 && FIRST_ONLY_FITS < best.fits;
       ++n) {
    const int32_t cell = lowest_bit(candidates);
    candidates &= candidates - 1;
    const int32_t neighbour = lowest_bit(near(t, Cells{1} << cell) & empty);
    const MaskedList& list = t.pair_lists[static_cast<std::size_t>(cell) * CELL_BITS<Cells> +
                                          static_cast<std::size_t>(neighbour)];
    const int32_t fits = fit_mask<FORM>(s, list, occupied, other_mask);
    if (fits < best.fits || (best_is_first && fits == best.fits)) {
      best.list = &list;
      best.fits = fits;
      best_is_first = false;
      std::swap(best.mask, other_mask);
    }
  }
  return best;
}
