#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/count_state.h"

// The count's tree near its top, as the choices of its tables weigh it (the count's P in
// techniques/orbits.cpp, its lead in techniques/lead.cpp): the same children as the count
// searches, found one node at a time.

// The top levels of the count's tree are counted down to the first level with FRONTIER_NODES
// nodes; counting stops at FRONTIER_CAP nodes on a level, which bounds the cost.
constexpr std::size_t FRONTIER_NODES = 16384;
constexpr std::size_t FRONTIER_CAP = 8 * FRONTIER_NODES;

// Appends the children that the count searches below a node of count_branches at `depth` (the
// fits of its branch that count_with keeps) to `children`, and to `regions` whether each one's
// empty cells are one region, as count_with sets it.
template <typename Cells>
void branch_children(Counter<Cells>& s, Cells occupied, int32_t depth,
                     std::vector<FilledPiece<Cells>>& children, std::vector<bool>& regions);

// The nodes on the top levels of the tree of count_puzzle_solutions(tables, -1) with
// `constrained` for the tables' constrained kinds, exactly, with the children that count
// searches: the lead's placements that pass the region cuts, then the fits that count_with
// keeps. A level holds the nodes with as many pieces placed.
template <typename Cells>
class TopLevels {
 public:
  TopLevels(const PuzzleTables<Cells>& t, const std::vector<int32_t>& constrained);

  // The nodes on `level`, or FRONTIER_CAP where they are more.
  std::size_t nodes(int32_t level);

 private:
  std::size_t nodes_at(Cells occupied, int32_t depth, int32_t level);
  void enter(int32_t depth, const FilledPiece<Cells>& child, bool one_region);
  std::size_t find_children(Cells occupied, int32_t depth);

  const PuzzleTables<Cells>& t_;
  Counter<Cells> s_;
  std::vector<int32_t> lead_;  // the kinds of the lead: P's, then the constrained ones
  // By depth: the children of the node on the path there, and for those of count_with whether
  // their empty cells are one region.
  std::vector<std::vector<FilledPiece<Cells>>> children_;
  std::vector<std::vector<bool>> child_regions_;
};
