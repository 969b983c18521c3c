#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "solver/count_state.h"
#include "solver/techniques/masked_lists.h"

// The pocket choice of boxes more than a layer thick: a node branches on the cell with the
// fewest fits of the first empty cell and the cells with at most two empty neighbours. A cell of
// at most two empty neighbours can be covered only by a placement of its pocket list (the
// placements over it that cover no other neighbour of it: pocket_first in puzzle_tables.h), so
// its count of fits is exact, and cheap: a few placements at a time, up to the best count so far.
// Any empty cell will do to branch on, since every filling covers each of them once; the count is
// the same whichever is taken. Off (tables without pocket lists), a node branches as in a flat
// box (dead_end_choice.h), which in these boxes is on the first empty cell.

// At most this many fits on the first empty cell are taken without weighing other cells.
constexpr int32_t POCKET_FIRST_ONLY_FITS = 3;
// A best count this low ends the weighing of the cells with two empty neighbours.
constexpr int32_t POCKET_PAIR_FITS = 5;

// The empty cells with at most two empty face neighbours, those with at most one of them, and
// for each pocket direction the empty cells whose neighbour that way is empty (box layout).
template <typename Cells>
struct Pockets {
  Cells cells;
  Cells dead_ends;
  Cells open[POCKET_DIRECTIONS];
};

template <typename Cells>
[[gnu::always_inline]] inline Pockets<Cells> find_pockets(const PuzzleTables<Cells>& t,
                                                          Cells empty) {
  Pockets<Cells> p{};
  p.open[0] = (empty >> 1) & t.not_last_x;
  p.open[1] = (empty << 1) & t.not_first_x;
  p.open[2] = (empty >> t.step_y) & t.not_last_y;
  p.open[3] = (empty << t.step_y) & t.not_first_y;
  p.open[4] = t.flat ? 0 : empty >> t.step_z;
  p.open[5] = t.flat ? 0 : empty << t.step_z;
  Cells ones = 0;
  Cells twos = 0;
  Cells threes = 0;
  for (const Cells d : p.open) {
    threes |= twos & d;
    twos |= ones & d;
    ones |= d;
  }
  p.cells = empty & ~threes;
  p.dead_ends = empty & ~twos;
  return p;
}

// The pocket list row of a cell of Pockets::cells: its empty neighbours' directions.
template <typename Cells>
[[gnu::always_inline]] inline int32_t pocket_row(const Pockets<Cells>& p, int32_t cell) {
  uint32_t directions = 0;
  for (int32_t i = 0; i < POCKET_DIRECTIONS; ++i)
    directions |= static_cast<uint32_t>(has_bit(p.open[i], cell)) << i;
  return cell * POCKET_SETS + POCKET_SET_OF[directions];
}

#if defined(__x86_64__)
// The sign bits of the lanes, as bits. Not always_inline: the compiler inlines it where its
// caller is inlined into the recursion of a form with AVX2, the only forms that call it.
static_assert(POCKET_LANES == 4);
[[gnu::target("avx2")]] inline uint32_t lane_signs(const Lanes& lanes) {
  return static_cast<uint32_t>(_mm256_movemask_pd(reinterpret_cast<__m256d>(lanes)));
}
#endif

// Bit i for placement at + i of the pocket lists (i < POCKET_LANES) where it fits the occupancy
// and is of a kind left. A set of cells of one word is a lane of a vector; a wider one is tested
// lane by lane.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline uint32_t fitting_lanes(const PuzzleTables<Cells>& t, uint32_t at,
                                                     Cells occupied, uint64_t used) {
  if constexpr (CELL_BITS < Cells >> 64) {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < POCKET_LANES; ++i)
      if ((t.pocket_cells[at + i] & occupied) == 0 && (t.pocket_kinds[at + i] & used) == 0)
        bits |= uint32_t{1} << i;
    return bits;
  } else {
    Lanes cells;
    Lanes kinds;
    std::memcpy(&cells, t.pocket_cells.data() + at, sizeof cells);
    std::memcpy(&kinds, t.pocket_kinds.data() + at, sizeof kinds);
    const auto fit = reinterpret_cast<Lanes>(((cells & occupied) | (kinds & used)) == 0);
#if defined(__x86_64__)
    if constexpr (FORM == CountForm::avx2) return lane_signs(fit);
#endif
    return static_cast<uint32_t>((fit[0] & 1) | (fit[1] & 2) | (fit[2] & 4) | (fit[3] & 8));
  }
}

// How many placements of the pocket list fit the occupancy and are of a kind left, counted up to
// `most` or a few more (at least `most` when they are as many).
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline int32_t pocket_fits(const Counter<Cells>& s, int32_t row,
                                                  Cells occupied, int32_t most) {
  const PuzzleTables<Cells>& t = s.t;
  const auto r = static_cast<std::size_t>(row);
  const uint32_t end = t.pocket_first[r + 1];
  const uint64_t used = ~s.free_kinds;
  int32_t fits = 0;
  for (uint32_t at = t.pocket_first[r]; at < end && fits < most; at += POCKET_LANES)
    fits += bit_count(fitting_lanes<FORM>(t, at, occupied, used));
  return fits;
}

// Of the first empty cell and the cells with at most two empty neighbours, the one with the
// fewest fits (ties: the first cell, then the dead ends, then the others, each in scan order),
// stopping at one with one fit or none. Weighing the dead ends first pays, since they have the
// fewest fits most often, so that the best count falls early and most of the other lists stop
// after a lane block or two. The cells with two empty neighbours are weighed only while the best
// is more than POCKET_PAIR_FITS: below that, reading their many lists costs more than the few
// nodes it saves. The first cell's list is read first: it is in the cache more often, and a node
// it leaves no fit has no child, whichever cell it branched on.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline Branch choose_pocket(Counter<Cells>& s, Cells occupied,
                                                   uint64_t* mask) {
  const PuzzleTables<Cells>& t = s.t;
  const Cells empty = ~occupied;
  const int32_t first = lowest_bit(empty);
  Branch best{&t.anchor_lists[static_cast<std::size_t>(first)], mask, 0, -1};
  best.fits = fit_mask<FORM>(s, *best.list, occupied, mask);
  if (best.fits <= POCKET_FIRST_ONLY_FITS) return best;
  const Pockets<Cells> p = find_pockets(t, empty);
  const Cells others = ~(Cells{1} << first);
  for (Cells cells = p.dead_ends & others; cells != 0; cells &= cells - 1) {
    const int32_t row = pocket_row(p, lowest_bit(cells));
    const int32_t fits = pocket_fits<FORM>(s, row, occupied, best.fits);
    if (fits >= best.fits) continue;
    best = {nullptr, nullptr, fits, row};
    if (fits <= 1) return best;
  }
  for (Cells cells = p.cells & ~p.dead_ends & others; cells != 0 && best.fits > POCKET_PAIR_FITS;
       cells &= cells - 1) {
    const int32_t row = pocket_row(p, lowest_bit(cells));
    const int32_t fits = pocket_fits<FORM>(s, row, occupied, best.fits);
    if (fits < best.fits) best = {nullptr, nullptr, fits, row};
  }
  return best;
}

// Calls visit(kind, cells, near, nullptr) for each placement of pocket list row `row` that fits,
// `near` the face neighbours of `cells`. A visit gives back what it takes, so every placement
// that fits before the first one fits at each.
template <CountForm FORM, typename Cells, typename Visit>
[[gnu::always_inline]] inline void for_each_pocket_fit(const Counter<Cells>& s, int32_t row,
                                                       Cells occupied, const Visit& visit) {
  const PuzzleTables<Cells>& t = s.t;
  // The fits of 64 placements at a time as bits, so that the loop over them branches on nothing
  // else.
  const auto r = static_cast<std::size_t>(row);
  const uint32_t end = t.pocket_first[r + 1];
  const uint64_t used = ~s.free_kinds;
  for (uint32_t at = t.pocket_first[r]; at < end; at += 64) {
    uint64_t bits = 0;
    for (uint32_t j = 0; j < 64 && at + j < end; j += POCKET_LANES)
      bits |= uint64_t{fitting_lanes<FORM>(t, at + j, occupied, used)} << j;
    for (; bits != 0; bits &= bits - 1) {
      const uint32_t j = at + static_cast<uint32_t>(lowest_bit(bits));
      const Cells cells = t.pocket_cells[j];
      visit(lowest_bit(t.pocket_kinds[j]), cells, near(t, cells) & ~cells, nullptr);
    }
  }
}
