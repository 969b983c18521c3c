#include "vrml/scene_texts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/enumerate.h"
#include "solver_support.h"
#include "vrml/vrml_writer.h"

namespace {

void keep_board(const Board& board, const Placement*, void* boards) {
  static_cast<std::vector<Board>*>(boards)->push_back(board);
}

TEST(SceneTexts, EverySceneIsTheOneTheWriterWrites) {
  // Solutions from subtrees all over the search, so that every piece lies on many cells.
  const auto table = prepared_builtin_table();
  const auto roots = subtree_roots(table.get(), 3);
  std::vector<Board> boards;
  for (std::size_t k = 0; k < roots.size(); k += roots.size() / 40)
    search_subtree(table.get(), keep_board, &boards, roots[k].data(), 3);
  ASSERT_GT(boards.size(), 100u);

  const SceneTexts texts(PIECE_COUNT);
  std::string scene;
  scene.reserve(texts.longest());
  const char* const kept = scene.data();
  for (const Board& board : boards) {
    const PieceListHolder pieces(board_to_pieces(board));
    std::ostringstream expected;
    write_vrml_scene(expected, pieces.get());
    texts.render(board, scene);
    ASSERT_EQ(scene, expected.str());
    EXPECT_LE(scene.size(), texts.longest());
  }
  EXPECT_EQ(scene.data(), kept);  // no scene needed more room than was made at first
}

TEST(SceneTexts, FiguresOfNoCellsAreEmptyFigures) {
  // Pieces 1 and 11 keep their figures, empty, when a board leaves them out.
  Board board{};
  board.fill(EMPTY_CELL);
  board[static_cast<std::size_t>(board_index(2, 3, 4))] = 0;
  board[static_cast<std::size_t>(board_index(0, 0, 0))] = 5;
  const PieceListHolder pieces(board_to_pieces(board));
  std::ostringstream expected;
  write_vrml_scene(expected, pieces.get());
  std::string scene;
  SceneTexts(PIECE_COUNT).render(board, scene);
  EXPECT_EQ(scene, expected.str());
}

}  // namespace
