/*
 * Prepares smaller inputs for the solver tests, by thinning the built-in table or sampling its
 * subtrees, and gathers the solutions they find.
 */
#include "solver_support.h"

#include <algorithm>

// Pieces are overwritten in place, so the list keeps its pointers; each needs at least one cube.
void drop_last_cube(PieceList list) {
  for (int32_t j = 0; list[j] != nullptr; ++j) {
    CubeList cubes = cubes_of(*list[j]);
    cubes.pop_back();
    *list[j] = piece_of(cubes);
  }
}

OrientationTableHolder thinned_round_table(std::mt19937& random, int round) {
  auto prepared = prepared_builtin_table();
  thin_orientations(prepared.get(), [&random] { return random() % 3 != 0; });
  if (round % 2 == 1) drop_last_cube(prepared.get()[11]);
  return prepared;
}

std::vector<SampledSubtree> sampled_subtrees(const OrientationTable prepared) {
  const auto roots = subtree_roots(prepared, 2);
  std::vector<SampledSubtree> sample;
  // With 100 roots the step is 12, giving 11, 23 and so on to 95.
  for (std::size_t k = 11; k < roots.size(); k += roots.size() / 8) sample.push_back({k, roots[k]});
  return sample;
}

void collect_solution(const Board& board, const Placement* placements, void* context) {
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board = board;
  static_cast<std::vector<Solution>*>(context)->push_back(solution);
}
