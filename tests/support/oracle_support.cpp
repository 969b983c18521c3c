/*
 * Keeps the results of the reference search in a form tests can compare: each reported solution is
 * copied into the caller's vector, and a board is regrouped, cell by cell, into one cube list per
 * piece.
 */
#include "oracle_support.h"

#include <algorithm>

void collect_solution(const Board& board, const Placement* placements, void* context) {
  Solution solution;
  std::copy(placements, placements + PIECE_COUNT, solution.placements.begin());
  solution.board = board;
  static_cast<std::vector<Solution>*>(context)->push_back(solution);
}

PieceList board_to_pieces(const Board& board) {
  // A piece is allocated at its final size, so the cells are counted before cubes are written.
  int32_t sizes[PIECE_COUNT] = {};
  for (const int32_t piece : board)
    if (piece >= 0 && piece < PIECE_COUNT) ++sizes[piece];
  PieceListHolder pieces = empty_piece_list(PIECE_COUNT);
  for (int32_t i = 0; i < PIECE_COUNT; ++i) pieces.get()[i] = new Piece(sizes[i]);
  int32_t filled[PIECE_COUNT] = {};
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x) {
        const int32_t p = board[static_cast<std::size_t>(board_index(x, y, z))];
        if (p < 0 || p >= PIECE_COUNT) continue;
        *pieces.get()[p]->cubes[filled[p]++] = Cube(x, y, z);
      }
  return pieces.release();
}
