#include "run/enumerate.h"

#include "solver/prepare.h"
#include "solver/sorted_search.h"

void enumerate_solutions(const OrientationTable table, SolutionHandler handler, void* context) {
  HandlerContext forward{handler, context};
  enumerate_boards(table, forward_solution, &forward);
}

void enumerate_boards(const OrientationTable table, SolutionCallback callback, void* context) {
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  sorted_search_solutions(prepared.get(), callback, context, 0, PIECE_COUNT);
}

void forward_solution(const Board& board, const Placement*, void* context) {
  const auto& forward = *static_cast<HandlerContext*>(context);
  const PieceListHolder pieces(board_to_pieces(board));
  forward.handler(pieces.get(), forward.context);
}

PieceList board_to_pieces(const Board& board) {
  // Count first, so that every piece holds exactly its cells and nothing else is allocated.
  int32_t cells[PIECE_COUNT] = {};
  for (const int32_t piece : board)
    if (piece >= 0 && piece < PIECE_COUNT) ++cells[piece];
  PieceListHolder pieces = empty_piece_list(PIECE_COUNT);
  for (int32_t i = 0; i < PIECE_COUNT; ++i) pieces.get()[i] = new Piece(cells[i]);
  // filled[p]: how many of piece p's cubes have their cell yet; each piece keeps its full count.
  int32_t filled[PIECE_COUNT] = {};
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x) {
        const int32_t p = board[board_index(x, y, z)];
        if (p < 0 || p >= PIECE_COUNT) continue;
        *pieces.get()[p]->cubes[filled[p]++] = Cube(x, y, z);
      }
  return pieces.release();
}
