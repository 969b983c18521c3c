#include "solver_support.h"

#include <algorithm>

void collect_solution(const Board& board, const Placement* placements, void* context) {
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board = board;
  static_cast<std::vector<Solution>*>(context)->push_back(solution);
}
