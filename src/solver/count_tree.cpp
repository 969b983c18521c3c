/*
 * Lists the placements the counting search tries below a node, and counts the nodes of its tree at
 * a given level. The walk is depth first from the empty shape: find_children lists a node's
 * children, enter places one in the shared counter, and give_back frees its piece before the next
 * sibling. The first depths place the kinds of lead_ in their fixed order; below them the
 * counter's own branching rule picks the cell. There find_children reads the region flag and
 * empty-cell count that enter stored for that depth, so enter has to come first.
 */
#include "solver/count_tree.h"

#include <algorithm>
#include <bit>

#include "solver/count_branch.h"
#include "solver/techniques/region_cut.h"

namespace {

template <CountForm FORM, typename Cells>
void children_in_form(Counter<Cells>& s, Cells occupied, int32_t depth,
                      std::vector<FilledPiece<Cells>>& children, std::vector<bool>& regions) {
  const PuzzleTables<Cells>& t = s.t;
  const auto d = static_cast<std::size_t>(depth);
  // The chosen branch can refer to these masks, so they have to outlive the loop over its fits.
  uint64_t masks[2][KEPT_MASK_WORDS];
  const Branch branch = choose_branch<FORM>(s, occupied, masks);
  for_each_branch_fit<FORM>(
      s, branch, occupied,
      [&](int32_t kind, Cells cells, Cells next_to, const PlacementRing<Cells>* ring) {
        // Stays false where cut_child skips the test, so such a child is recorded as not known to
        // leave one region.
        bool one_region = false;
        const int32_t left = s.empty_cells[d] - t.kind_size[static_cast<std::size_t>(kind)];
        if (cut_child(t, depth) &&
            !can_fill_after(s, occupied, cells, next_to, ring, left, s.one_region[d], one_region))
          return;
        children.push_back({kind, cells});
        regions.push_back(one_region);
      });
}

}  // namespace

// Appends without clearing, so the caller empties both vectors first; regions[i] belongs to
// children[i].
template <typename Cells>
void branch_children(Counter<Cells>& s, Cells occupied, int32_t depth,
                     std::vector<FilledPiece<Cells>>& children, std::vector<bool>& regions) {
  // Every form of the count has the same children: the portable one finds them, or for tables
  // without masks the unmasked one.
  if (s.form == CountForm::unmasked)
    children_in_form<CountForm::unmasked>(s, occupied, depth, children, regions);
  else
    children_in_form<CountForm::baseline>(s, occupied, depth, children, regions);
}

template <typename Cells>
TopLevels<Cells>::TopLevels(const PuzzleTables<Cells>& t, const std::vector<int32_t>& constrained)
    : t_(t),
      s_(make_counter(t)),
      children_(static_cast<std::size_t>(t.piece_count) + 1),
      child_regions_(static_cast<std::size_t>(t.piece_count) + 1) {
  if (t.chosen >= 0) lead_.push_back(t.kind_of[static_cast<std::size_t>(t.chosen)]);
  lead_.insert(lead_.end(), constrained.begin(), constrained.end());
  s_.one_region[0] = is_one_region(t, t.wall);
  s_.empty_cells[0] = bit_count(~t.wall);
}

template <typename Cells>
std::size_t TopLevels<Cells>::nodes(int32_t level) {
  if (!regions_can_fill(t_, t_.wall)) return 0;
  return nodes_at(t_.wall, 0, level);
}

// Stops adding once the cap is reached, so the result means "at least this many" when it equals
// FRONTIER_CAP. Only the piece is given back after a child: its entries in filled, one_region and
// empty_cells are overwritten by the next sibling.
template <typename Cells>
// cppcheck-suppress passedByValue
std::size_t TopLevels<Cells>::nodes_at(Cells occupied, int32_t depth, int32_t level) {
  if (depth == level) return 1;
  const std::size_t n = find_children(occupied, depth);
  std::size_t below = 0;
  for (std::size_t c = 0; c < n && below < FRONTIER_CAP; ++c) {
    const FilledPiece<Cells> child = children_[static_cast<std::size_t>(depth)][c];
    enter(depth, child, child_regions_[static_cast<std::size_t>(depth)][c]);
    below += nodes_at(occupied | child.cells, depth + 1, level);
    give_back(s_, child.kind);
  }
  return std::min(below, FRONTIER_CAP);
}

// Places a child of the node at `depth`, with the region flags that count_from sets below the
// lead and count_with (`one_region`) further down.
template <typename Cells>
void TopLevels<Cells>::enter(int32_t depth, const FilledPiece<Cells>& child, bool one_region) {
  const auto d = static_cast<std::size_t>(depth);
  take(s_, child.kind);
  s_.filled[d] = child;
  // With two lead kinds, depth 0 returns here, depth 1 works out the state for depth 2 from the
  // wall and both placements, and depth 2 onwards updates it step by step.
  if (d + 1 < lead_.size()) return;
  if (d + 1 == lead_.size()) {
    Cells occupied = t_.wall;
    for (std::size_t e = 0; e <= d; ++e) occupied |= s_.filled[e].cells;
    s_.one_region[d + 1] = is_one_region(t_, occupied);
    s_.empty_cells[d + 1] = bit_count(~occupied);
  } else {
    s_.one_region[d + 1] = one_region;
    s_.empty_cells[d + 1] = s_.empty_cells[d] - t_.kind_size[static_cast<std::size_t>(child.kind)];
  }
}

// The children the count searches below the node, into children_[depth] and
// child_regions_[depth]; none below the level that counts the last two pieces.
template <typename Cells>
// cppcheck-suppress passedByValue
std::size_t TopLevels<Cells>::find_children(Cells occupied, int32_t depth) {
  const auto d = static_cast<std::size_t>(depth);
  std::vector<FilledPiece<Cells>>& children = children_[d];
  std::vector<bool>& regions = child_regions_[d];
  children.clear();
  regions.clear();
  if (d < lead_.size()) {
    const int32_t k = lead_[d];
    const int32_t piece = t_.kind_first[static_cast<std::size_t>(k)];
    // Lead kinds are not tied to a cell, so their placements are tried from every bit.
    for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit)
      for (const PuzzleFit<Cells>* f = t_.fits_begin(bit, piece); f != t_.fits_end(bit, piece); ++f)
        if ((f->cells & occupied) == 0 && regions_can_fill(t_, occupied | f->cells)) {
          children.push_back({k, f->cells});
          // A placeholder: enter ignores the flag up to the end of the lead.
          regions.push_back(false);
        }
    return children.size();
  }
  // With 12 pieces, depths 10 and 11 have no children here, unless they belong to the lead, which
  // is handled above.
  if (depth + 2 >= t_.piece_count) return 0;
  branch_children(s_, occupied, depth, children, regions);
  return children.size();
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_TREE_FOR(Cells)                                                                       \
  template void branch_children(Counter<Cells>&, Cells, int32_t, std::vector<FilledPiece<Cells>>&, \
                                std::vector<bool>&);                                               \
  template class TopLevels<Cells>;
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_TREE_FOR)
