#include "solver/techniques/lead.h"

#include <bit>
#include <numeric>
#include <random>

#include "solver/count_tree.h"
#include "solver/techniques/region_cut.h"

namespace {

// The lead: the kind, alone of its kind and not P's, that random descents of the count's tree
// (LEAD_DESCENTS of them, a random child at every node, from a fixed seed so that a puzzle always
// gets the same tables) most often meet with no placement left in the empty cells, where it is met
// so in at least LEAD_MEETINGS descents and in LEAD_SHARE percent of all such meetings. Such a
// kind ends the branches that leave it late; placed right after P, in all its placements, it makes
// the tree smaller. The kinds met less often lead worse. Only where the tree has LEAD_WIDTH nodes
// on level LEAD_LEVEL: a smaller tree is counted in about the time the descents would take. Not
// in flat boxes: there a search meets few such kinds, and leading with them did not pay.
constexpr int32_t LEAD_DESCENTS = 1000;
constexpr uint64_t LEAD_MEETINGS = 24;
constexpr uint64_t LEAD_SHARE = 25;
constexpr int32_t LEAD_LEVEL = 4;
constexpr std::size_t LEAD_WIDTH = 3000;

// Whether a piece of the kind fits somewhere in the empty cells. The placements are tried from
// the last cells on, where a search has left the most room.
template <typename Cells>
bool kind_fits(const PuzzleTables<Cells>& t, int32_t kind, Cells occupied) {
  const int32_t piece = t.kind_first[static_cast<std::size_t>(kind)];
  // cppcheck-suppress compareBoolExpressionWithInt
  for (int32_t bit = CELL_BITS<Cells> - 1; bit >= 0; --bit)
    for (const PuzzleFit<Cells>* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f)
      if ((f->cells & occupied) == 0) return true;
  return false;
}

// For each kind, the descents that met it with no placement left (see LEAD_DESCENTS). A descent
// places P in one of its searched placements, then goes down the count's branches (the fits that
// count_with keeps) until a node has a kind that fits nowhere, or no child, or two pieces left.
template <typename Cells>
std::vector<uint64_t> dead_kind_meetings(const PuzzleTables<Cells>& t) {
  std::vector<uint64_t> met(static_cast<std::size_t>(t.kind_total), 0);
  std::vector<Cells> roots;
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit)
    for (const PuzzleFit<Cells>* f = t.fits_begin(bit, t.chosen); f != t.fits_end(bit, t.chosen);
         ++f)
      if (regions_can_fill(t, t.wall | f->cells)) roots.push_back(f->cells);
  if (roots.empty()) return met;
  const int32_t p_kind = t.kind_of[static_cast<std::size_t>(t.chosen)];
  std::mt19937_64 random(LEAD_DESCENTS);
  Counter<Cells> s = make_counter(t);
  std::vector<FilledPiece<Cells>> children;
  std::vector<bool> regions;
  for (int32_t descent = 0; descent < LEAD_DESCENTS; ++descent) {
    Cells occupied = t.wall | roots[random() % roots.size()];
    take(s, p_kind);
    s.filled[0] = {p_kind, occupied & ~t.wall};
    int32_t depth = 1;
    s.one_region[depth] = is_one_region(t, occupied);
    s.empty_cells[depth] = bit_count(~occupied);
    for (; depth + 2 < t.piece_count; ++depth) {
      bool met_one = false;
      for (Cells kinds = s.free_kinds; kinds != 0; kinds &= kinds - 1) {
        const int32_t k = lowest_bit(kinds);
        if (kind_fits(t, k, occupied)) continue;
        ++met[static_cast<std::size_t>(k)];
        met_one = true;
      }
      if (met_one) break;
      children.clear();
      regions.clear();
      branch_children(s, occupied, depth, children, regions);
      if (children.empty()) break;
      const std::size_t c = random() % children.size();
      const FilledPiece<Cells> child = children[c];
      take(s, child.kind);
      s.filled[depth] = child;
      s.one_region[depth + 1] = regions[c];
      s.empty_cells[depth + 1] =
          s.empty_cells[depth] - t.kind_size[static_cast<std::size_t>(child.kind)];
      occupied |= child.cells;
    }
    for (int32_t d = 0; d < depth; ++d) give_back(s, s.filled[d].kind);
  }
  return met;
}

}  // namespace

template <typename Cells>
std::vector<int32_t> descended_lead(const PuzzleTables<Cells>& t) {
  if (!t.techniques.lead || t.chosen < 0 || !t.box_layout || t.flat) return {};
  if (t.piece_count <= LEAD_LEVEL || TopLevels(t, {}).nodes(LEAD_LEVEL) < LEAD_WIDTH) return {};
  const std::vector<uint64_t> met = dead_kind_meetings(t);
  const uint64_t all = std::accumulate(met.begin(), met.end(), uint64_t{0});
  int32_t best = -1;
  for (int32_t k = 0; k < t.kind_total; ++k)
    if (t.kind_count[static_cast<std::size_t>(k)] == 1 &&
        k != t.kind_of[static_cast<std::size_t>(t.chosen)] &&
        (best < 0 || met[static_cast<std::size_t>(k)] > met[static_cast<std::size_t>(best)]))
      best = k;
  if (best < 0) return {};
  const uint64_t most = met[static_cast<std::size_t>(best)];
  if (most < LEAD_MEETINGS || most * 100 < LEAD_SHARE * all) return {};
  return {best};
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_LEAD_FOR(Cells) \
  template std::vector<int32_t> descended_lead(const PuzzleTables<Cells>&);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_LEAD_FOR)
