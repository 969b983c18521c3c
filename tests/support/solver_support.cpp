#include "solver_support.h"

#include <algorithm>

bool Solution::operator==(const Solution& other) const {
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    if (placements[d].piece != other.placements[d].piece ||
        placements[d].orientation != other.placements[d].orientation)
      return false;
  return board == other.board;
}

void collect_solution(const Board& board, const Placement* placements, void* context) {
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board = board;
  static_cast<std::vector<Solution>*>(context)->push_back(solution);
}
