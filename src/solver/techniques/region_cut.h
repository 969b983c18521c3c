#pragma once

#include <bit>
#include <cstdint>

#include "solver/count_state.h"

// The region cuts of the count: a placement whose child leaves an empty cell or region that no
// set of the pieces can fill is not searched below. Sound where every piece is face-connected
// (cut_isolated, cut_regions in puzzle_tables.h): a piece then lies within one region of the
// empty cells, so a region is filled only by pieces whose sizes add up to its size, and a region
// of one cell by nothing (the pieces have two cubes or more). Off, the tables cut nothing
// (regions_can_fill holds everywhere) and every child is searched.

// Whether the empty cells are one region.
template <typename Cells>
inline bool is_one_region(const PuzzleTables<Cells>& t, Cells occupied) {
  const Cells empty = ~occupied;
  Cells region = empty & (~empty + 1);
  for (;;) {
    const Cells grown = (region | neighbour_cells(t, region)) & empty;
    if (grown == region) return region == empty;
    region = grown;
  }
}

// Whether the empty cells of a placement's ring are joined along it: at most one of them is
// followed on the walk by a cell that is not empty. Every run of empty cells along the closed walk
// ends at such a cell, so then all runs share it (and with none, the whole walk is empty).
template <typename Cells>
[[gnu::always_inline]] inline bool ring_joined(const PuzzleTables<Cells>& t,
                                               const PlacementRing<Cells>& ring, Cells empty) {
  const Cells ends = empty & ((ring.onward[0] & ~(empty >> 1)) | (ring.onward[1] & ~(empty << 1)) |
                              (ring.onward[2] & ~(empty >> t.step_y)) |
                              (ring.onward[3] & ~(empty << t.step_y)) | ring.ends);
  return (ends & (ends - 1)) == 0;
}

// The region cuts of a child: false when placing `cells` at the node leaves empty cells that can
// never be filled. Every region of the node's empty cells passed them, so only the one the piece
// lies in can fail, and each part it falls into touches the piece. So the parts are grown from
// the empty neighbours of the piece, each until it stops growing (a whole part, which must be
// fillable) or joins all the neighbours not yet in a part: that last part is the rest of the
// region, whose size a set of the pieces makes up when all pieces have one size (the region's
// size and the piece's are multiples of it) and, where the region was all of the empty cells,
// when what the other parts leave of them is fillable; otherwise every region of the child is
// weighed (regions_can_fill). The neighbours are most often joined within a few steps of the
// piece, where a flood fill of all the empty cells crosses the board. In flat boxes two tests of
// the cells next to the piece come first and decide most children without growing: a neighbour
// cut off alone fails the child, and neighbours that the piece's ring joins are one part, the
// rest of the region. Whichever part is grown first, the child passes or fails alike (the sizes
// of all parts but one decide that of the last). `left` is the number of empty cells of the
// child. Sets whether they are one region. `next_to` holds the face neighbours of `cells`, and no
// cell of them; `ring` is their ring (null where the tables have none).
template <typename Cells>
[[gnu::always_inline]] inline bool can_fill_after(const Counter<Cells>& s, Cells occupied,
                                                  Cells cells, Cells next_to,
                                                  const PlacementRing<Cells>* ring, int32_t left,
                                                  bool one_region, bool& child_one_region) {
  const PuzzleTables<Cells>& t = s.t;
  child_one_region = false;
  if (!s.local_cuts) return regions_can_fill(t, occupied | cells);
  const Cells empty = ~(occupied | cells);
  Cells todo = next_to & empty;
  if (todo == 0) return one_region || regions_can_fill(t, occupied | cells);
  // An empty neighbour with no empty neighbour of its own is a region of one cell, which no piece
  // fills (the pieces have two cubes or more): in flat boxes the most common cut, found without
  // growing. (In thicker boxes the six shifts of every cut cost as much as the growth they save.)
  if (t.flat && t.box_layout && (todo & ~near(t, empty)) != 0) return false;
  // Neighbours joined along the ring are all in one part: none is grown.
  if (ring != nullptr && ring_joined(t, *ring, empty)) todo = 0;
  bool split = false;
  // What the parts leave of the empty cells, where its size says anything.
  const bool sized = one_region && !s.one_size;
  int32_t rest = left;
  while (todo != 0) {
    Cells region = todo & (~todo + 1);
    Cells grown = region;
    for (;;) {
      grown = (region | near(t, region)) & empty;
      if ((todo & ~grown) == 0 || grown == region) break;
      region = grown;
    }
    if ((todo & ~grown) == 0) break;
    const int32_t size = bit_count(grown);
    if (!t.fillable[static_cast<std::size_t>(size)]) return false;
    rest -= size;
    todo &= ~grown;
    split = true;
  }
  child_one_region = one_region && !split;
  if (sized) return t.fillable[static_cast<std::size_t>(rest)];
  return one_region || s.one_size || regions_can_fill(t, occupied | cells);
}

// Whether a child of the node at `depth` meets the region cuts: not once three pieces or fewer
// are left in it, whose count is as cheap as the cut, and exact. In flat boxes the cut pays with
// three left too, since the lone-neighbour test ends most of the children it fails before they
// weigh a single list; with two left it gains nothing more.
template <typename Cells>
[[gnu::always_inline]] inline bool cut_child(const PuzzleTables<Cells>& t, int32_t depth) {
  const int32_t left_in_child = t.piece_count - depth - 1;
  return left_in_child > (t.flat ? 2 : 3);
}
