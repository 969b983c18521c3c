/*
 * Checks the way from a filled board back to a list of pieces. One test paints a board by hand and
 * converts it directly; the other runs the real search and catches what the forwarding callback
 * hands on.
 */
#include "run/enumerate.h"

#include <gtest/gtest.h>

#include "solver_support.h"

namespace {

struct Captured {
  std::vector<std::vector<CubeList>> solutions;
  int calls = 0;
};

// Walks to the null that ends the list and copies the coordinates, so the result does not depend
// on the pieces once the callback has returned.
void capture(PieceList pieces, void* context) {
  auto& captured = *static_cast<Captured*>(context);
  std::vector<CubeList> solution;
  for (int32_t i = 0; pieces[i] != nullptr; ++i) solution.push_back(cubes_of(*pieces[i]));
  captured.solutions.push_back(solution);
  ++captured.calls;
}

TEST(BoardToPieces, ListsEachPiecesCellsInScanOrder) {
  // The fill uses the values 1 to 11, so piece 0 owns just the five cells set next. They are set
  // out of scan order to show that the listing sorts them.
  Board board;
  for (int32_t cell = 0; cell < BOX_CELLS; ++cell)
    board[static_cast<std::size_t>(cell)] = 1 + cell % 11;
  for (const Coordinates& c : CubeList{{0, 1, 2}, {0, 0, 0}, {0, 0, 2}, {0, 1, 0}, {0, 0, 1}})
    board[static_cast<std::size_t>(board_index(c[0], c[1], c[2]))] = 0;
  const PieceListHolder pieces(board_to_pieces(board));
  ASSERT_EQ(list_length(pieces.get()), 12);
  EXPECT_EQ(cubes_of(*pieces.get()[0]),
            (CubeList{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 2}}));
  int32_t cubes = 0;
  for (int32_t i = 0; i < 12; ++i) {
    const Piece& piece = *pieces.get()[i];
    for (int32_t k = 0; k < piece.count; ++k) {
      const Cube& c = *piece.cubes[k];
      EXPECT_EQ(board[static_cast<std::size_t>(board_index(c.x, c.y, c.z))], i);
      if (k > 0) {
        // Strictly rising order also rules out a cube listed twice, so the total of 60 below means
        // 60 different cells.
        EXPECT_EQ(compare_cubes(*piece.cubes[k - 1], c), -1);
      }
    }
    cubes += piece.count;
  }
  EXPECT_EQ(cubes, 60);
}

TEST(EnumerateSolutions, HandsOnTheFirstSolutionAsPiecesAtTheirBoxPositions) {
  const auto prepared = prepared_builtin_table();
  Captured captured;
  HandlerContext forward{capture, &captured};
  search_subtree(prepared.get(), forward_solution, &forward, FIRST_SOLUTION, 12);
  // Stops here unless there was exactly one call, since the next line takes the first solution.
  ASSERT_EQ(captured.calls, 1);
  const auto& pieces = captured.solutions[0];
  ASSERT_EQ(pieces.size(), 12u);
  EXPECT_EQ(pieces[0], (CubeList{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}}));
  EXPECT_EQ(pieces[1], (CubeList{{2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}}));
  EXPECT_EQ(pieces[11],
            (CubeList{{2, 0, 1}, {2, 0, 2}, {2, 1, 2}, {2, 0, 3}, {2, 0, 4}, {2, 1, 4}}));
}

}  // namespace
