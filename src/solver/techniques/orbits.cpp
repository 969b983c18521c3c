#include "solver/techniques/orbits.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/count_tree.h"

namespace {

// The narrowest tree is weighed on the first level where that of the tables' own P has
// FRONTIER_NODES nodes; the own P wins a tie, and is kept where that level is deeper than
// CANDIDATE_LEVELS: a tree so narrow near its top is small, and weighing the others would cost
// more than it could save. The orbits alone do not tell: a piece of more orbits may have the
// narrower tree near its top, and the shorter count (the 12-piece cube: bench/log.md).
constexpr int32_t CANDIDATE_LEVELS = 4;

}  // namespace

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
  const Techniques techniques = own->techniques;
  if constexpr (CELL_BITS < Cells >> 64) {
    // Tables of many words are large (tens of megabytes for a thick box of 256 cells and many
    // kinds): the candidates are weighed one at a time, and the winner's tables made again.
    int32_t best_piece = own->chosen;
    own.reset();
    for (std::size_t c = 1; c < candidates.size(); ++c) {
      const std::size_t nodes = TopLevels(*build_puzzle_tables<Cells>(puzzle, TablesFor::counting,
                                                                      candidates[c], techniques),
                                          {})
                                    .nodes(level);
      if (nodes < fewest) {
        fewest = nodes;
        best_piece = candidates[c];
      }
    }
    return build_puzzle_tables<Cells>(puzzle, TablesFor::counting, best_piece, techniques);
  }
  std::unique_ptr<PuzzleTables<Cells>> best = std::move(own);
  for (std::size_t c = 1; c < candidates.size(); ++c) {
    std::unique_ptr<PuzzleTables<Cells>> t =
        build_puzzle_tables<Cells>(puzzle, TablesFor::counting, candidates[c], techniques);
    const std::size_t nodes = TopLevels(*t, {}).nodes(level);
    if (nodes < fewest) {
      fewest = nodes;
      best = std::move(t);
    }
  }
  return best;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_ORBITS_FOR(Cells)                                    \
  template std::unique_ptr<PuzzleTables<Cells>> narrowest_tables( \
      const Puzzle&, std::unique_ptr<PuzzleTables<Cells>>);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_ORBITS_FOR)
