#pragma once

// A listing's solutions kept whole, for comparing two listings of one puzzle: the placements and
// cells of every solution, depth by depth, one solution after another.

#include <cstdint>
#include <vector>

#include "solver/puzzle_search.h"

template <typename Cells>
struct KeptListing {
  int32_t pieces;
  std::vector<Placement> placements;
  std::vector<Cells> cells;
};

// A listing callback; its context is a KeptListing of as many pieces as the tables.
template <typename Cells>
void keep_listed(const Placement* placements, const Cells* cells, void* context) {
  auto& kept = *static_cast<KeptListing<Cells>*>(context);
  kept.placements.insert(kept.placements.end(), placements, placements + kept.pieces);
  kept.cells.insert(kept.cells.end(), cells, cells + kept.pieces);
}
