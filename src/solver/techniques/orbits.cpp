#include "solver/techniques/orbits.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/count_tree.h"

namespace {

// The number of orbits of the elements of G that act on the piece's placements (turns_within),
// by Burnside's lemma (the mean number of placements an element keeps), and whether only the
// identity keeps any.
struct Orbits {
  std::size_t count;
  bool free;
};

// Whether g carries the cells onto themselves; most placements tell at their first cube.
template <typename Cells>
bool keeps(const BitSymmetry<Cells>& g, Cells cells) {
  for (Cells c = cells; c != 0; c &= c - 1)
    if (!has_bit(cells, g.bit[static_cast<std::size_t>(lowest_bit(c))])) return false;
  return true;
}

template <typename Cells>
Orbits placement_orbits(const PuzzleTables<Cells>& t, int32_t piece) {
  const int32_t kind = t.kind_of[static_cast<std::size_t>(piece)];
  const auto rotations = static_cast<std::size_t>(
      std::count_if(t.group.begin(), t.group.end(),
                    [kind](const BitSymmetry<Cells>& g) { return turns_within(g, kind); }));
  std::size_t placements = 0;
  std::size_t kept_by_others = 0;  // by the rotations but the identity, which keeps every one
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    const std::size_t row = t.fit_row(bit, piece);
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f) {
      ++placements;
      for (std::size_t e = 1; e < t.group.size(); ++e)
        if (turns_within(t.group[e], kind) && keeps(t.group[e], t.all_fits[f].cells))
          ++kept_by_others;
    }
  }
  return {(placements + kept_by_others) / rotations, kept_by_others == 0};
}

// How many times the fewest orbits a counting candidate may have.
constexpr std::size_t CANDIDATE_ORBITS_NUMERATOR = 3;
constexpr std::size_t CANDIDATE_ORBITS_DENOMINATOR = 2;

// The narrowest tree is weighed on the first level where that of the tables' own P has
// FRONTIER_NODES nodes; the own P wins a tie, and is kept where that level is deeper than
// CANDIDATE_LEVELS: a tree so narrow near its top is small, and weighing the others would cost
// more than it could save. The orbits alone do not tell: a piece of more orbits may have the
// narrower tree near its top, and the shorter count (the 12-piece cube: bench/log.md).
constexpr int32_t CANDIDATE_LEVELS = 4;

}  // namespace

template <typename Cells>
int32_t counting_piece(const PuzzleTables<Cells>& t) {
  int32_t best = -1;
  Orbits fewest{};
  for (int32_t p = 0; p < t.piece_count; ++p) {
    if (t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] != 1)
      continue;
    const Orbits orbits = placement_orbits(t, p);
    if (best < 0 || std::pair(orbits.count, !orbits.free) < std::pair(fewest.count, !fewest.free)) {
      best = p;
      fewest = orbits;
    }
  }
  return best;
}

template <typename Cells>
bool mark_representatives(PuzzleTables<Cells>& t) {
  struct Entry {
    int32_t orientation;
    int32_t anchor;
    std::size_t fit;
  };
  std::vector<Entry> order;
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    const std::size_t row = t.fit_row(bit, t.chosen);
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f)
      order.push_back({t.all_fits[f].orientation, bit, f});
  }
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    return std::pair(a.orientation, a.anchor) < std::pair(b.orientation, b.anchor);
  });
  std::vector<std::pair<Cells, std::size_t>> by_cells(order.size());
  std::transform(order.begin(), order.end(), by_cells.begin(),
                 [&t](const Entry& e) { return std::pair(t.all_fits[e.fit].cells, e.fit); });
  std::sort(by_cells.begin(), by_cells.end());
  std::vector<bool> assigned(t.all_fits.size(), false);
  bool free_action = true;
  for (const Entry& e : order) {
    if (assigned[e.fit]) continue;
    const Cells cells = t.all_fits[e.fit].cells;
    for (const BitSymmetry<Cells>& g : t.group) {
      if (!g.keeps_chosen) continue;
      const Cells image = moved_cells(g, cells);
      if (&g != &t.group[0] && image == cells) free_action = false;
      const auto at =
          std::lower_bound(by_cells.begin(), by_cells.end(), std::pair(image, std::size_t{0}));
      assert(at != by_cells.end() && at->first == image);
      if (at == by_cells.end() || at->first != image || assigned[at->second]) continue;
      assigned[at->second] = true;
      t.all_fits[at->second].representative = at->second == e.fit;
    }
  }
  return free_action;
}

template <typename Cells>
std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>& t) {
  std::vector<int32_t> candidates;
  if (t.chosen < 0) return candidates;
  const Orbits fewest = placement_orbits(t, t.chosen);
  candidates.push_back(t.chosen);
  for (int32_t p = 0; p < t.piece_count; ++p) {
    if (p == t.chosen ||
        t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] != 1)
      continue;
    const Orbits orbits = placement_orbits(t, p);
    if (orbits.free == fewest.free &&
        orbits.count * CANDIDATE_ORBITS_DENOMINATOR <= fewest.count * CANDIDATE_ORBITS_NUMERATOR)
      candidates.push_back(p);
  }
  return candidates;
}

template <typename Cells>
std::unique_ptr<PuzzleTables<Cells>> narrowest_tables(const Puzzle& puzzle,
                                               std::unique_ptr<PuzzleTables<Cells>> own) {
  const std::vector<int32_t> candidates = counting_candidates(*own);
  if (candidates.size() < 2) return own;
  int32_t level = 1;
  std::size_t fewest = 0;
  {
    TopLevels<Cells> tree(*own, {});
    for (; level <= CANDIDATE_LEVELS && level < own->piece_count; ++level) {
      fewest = tree.nodes(level);
      if (fewest >= FRONTIER_NODES) break;
    }
  }
  if (fewest < FRONTIER_NODES) return own;
  std::unique_ptr<PuzzleTables<Cells>> best = std::move(own);
  for (std::size_t c = 1; c < candidates.size(); ++c) {
    std::unique_ptr<PuzzleTables<Cells>> t =
        build_puzzle_tables<Cells>(puzzle, TablesFor::counting, candidates[c], best->techniques);
    const std::size_t nodes = TopLevels(*t, {}).nodes(level);
    if (nodes < fewest) {
      fewest = nodes;
      best = std::move(t);
    }
  }
  return best;
}

#define KELM_ORBITS_FOR(Cells)                                                              \
  template int32_t counting_piece(const PuzzleTables<Cells>&);                              \
  template bool mark_representatives(PuzzleTables<Cells>&);                                 \
  template std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>&);            \
  template std::unique_ptr<PuzzleTables<Cells>> narrowest_tables(                           \
      const Puzzle&, std::unique_ptr<PuzzleTables<Cells>>);
KELM_FOR_EACH_CELLS(KELM_ORBITS_FOR)
