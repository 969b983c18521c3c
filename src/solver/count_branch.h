#pragma once

#include <bit>
#include <cstdint>

#include "solver/count_state.h"
#include "solver/techniques/dead_end_choice.h"
#include "solver/techniques/masked_lists.h"
#include "solver/techniques/pocket_choice.h"

// The children of a node of the count: the cell it branches on, chosen by the tables' rule (the
// pocket choice where they have pocket lists, else the dead-end choice, which without pair lists
// is the first empty cell), and the placements over that cell that fit.

// The list the node branches on; `masks` hold the masks of masked lists.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline Branch choose_branch(Counter<Cells>& s, Cells occupied,
                                                   uint64_t (&masks)[2][KEPT_MASK_WORDS]) {
  if (s.t.pocket_first.empty()) return choose_dead_end<FORM>(s, occupied, masks);
  return choose_pocket<FORM>(s, occupied, masks[0]);
}

// Calls visit(kind, cells, near, ring) for each placement of the branch that fits, `near` the
// face neighbours of `cells` (and perhaps wall bits), no cell of them, and `ring` its ring (null
// where the tables have none). A visit gives back what it takes, so every placement that fits
// before the first one fits at each.
template <CountForm FORM, typename Cells, typename Visit>
[[gnu::always_inline]] inline void for_each_branch_fit(const Counter<Cells>& s,
                                                       const Branch& branch, Cells occupied,
                                                       const Visit& visit) {
  const PuzzleTables<Cells>& t = s.t;
  if (branch.fits == 0) return;
  if (branch.pocket < 0) {
    const MaskedList& list = *branch.list;
    const FilledPiece<Cells>* listed = t.listed.data() + list.first;
    const Cells* listed_near = t.listed_near.data() + list.first;
    const PlacementRing<Cells>* rings =
        t.listed_ring.empty() ? nullptr : t.listed_ring.data() + list.first;
    for (uint32_t w = 0; w < list.words(); ++w)
      for (uint64_t bits = w < KEPT_MASK_WORDS ? branch.mask[w]
                                               : mask_word<FORM>(s, list, occupied, w);
           bits != 0; bits &= bits - 1) {
        const uint32_t j = w * 64 + static_cast<uint32_t>(lowest_bit(bits));
        visit(listed[j].kind, listed[j].cells, listed_near[j],
              rings == nullptr ? nullptr : rings + j);
      }
    return;
  }
  for_each_pocket_fit<FORM>(s, branch.pocket, occupied, visit);
}
