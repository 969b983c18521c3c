#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/count_state.h"

// The lead of the count: below P, the constrained kinds (PuzzleTables::constrained), each a
// single piece, placed one after another in all their searched placements that pass the region
// cuts, before the count branches on cells. Every filling places each of them somewhere, so each
// filling is below exactly one branch of the lead; a kind that runs out of room late in a search
// ends the branches that leave it none near the root instead. Off, the tables have no constrained
// kinds and the count branches on cells right below P.

// The lead that random descents of the count's tree single out: the kind most often met with no
// placement left, where one stands out so (lead.cpp); one kind or none.
template <typename Cells>
std::vector<int32_t> descended_lead(const PuzzleTables<Cells>& t);

// The lead of a count below `start` (start_depth pieces placed): P, if it is still free, in
// every searched placement, then the constrained kinds still free one after another, each root
// branch reported to `visit(occupied, depth)` with the path in `filled`.
template <typename Cells, typename Visit>
void for_each_lead(Counter<Cells>& s, Cells start, int32_t start_depth, Visit visit) {
  const PuzzleTables<Cells>& t = s.t;
  // Every searched placement of a singleton kind that is still free, then `next`.
  const auto place_kind = [&s, &t](int32_t k, Cells occupied, int32_t depth, const auto& next) {
    if (k < 0 || s.remaining[k] == 0) {
      next(occupied, depth);
      return;
    }
    const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
    for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit)
      for (const PuzzleFit<Cells>* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f) {
        const Cells cells = f->cells;
        if ((cells & occupied) != 0 || !regions_can_fill(t, occupied | cells)) continue;
        take(s, k);
        s.filled[depth] = {k, cells};
        next(occupied | cells, depth + 1);
        give_back(s, k);
      }
  };
  const int32_t chosen_kind = t.chosen < 0 ? -1 : t.kind_of[static_cast<std::size_t>(t.chosen)];
  // P, then the constrained kinds one after another, each level calling the next.
  const auto level = [&](const auto& self, std::size_t j, Cells at, int32_t d) -> void {
    if (j > t.constrained.size()) {
      visit(at, d);
      return;
    }
    const int32_t k = j == 0 ? chosen_kind : t.constrained[j - 1];
    place_kind(k, at, d, [&](Cells after, int32_t deeper) { self(self, j + 1, after, deeper); });
  };
  level(level, 0, start, start_depth);
}
