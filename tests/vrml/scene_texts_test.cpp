#include "vrml/scene_texts.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vrml/vrml_writer.h"

namespace {

// The pieces of a board, each holding its cells in the order of `cells`: what a solution's
// pieces are, written by write_vrml_scene.
std::string written_scene(const CellBoard& board, const std::vector<Cube>& cells, int32_t figures) {
  const PieceListHolder pieces(empty_piece_list(figures));
  for (int32_t i = 0; i < figures; ++i) {
    int32_t size = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) size += board[k] == i ? 1 : 0;
    pieces.get()[i] = new Piece(size);
    int32_t next = 0;
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (board[k] == i) *pieces.get()[i]->cubes[next++] = cells[k];
  }
  std::ostringstream out;
  write_vrml_scene(out, pieces.get());
  return out.str();
}

// Random boards over shapes of up to 64 cells, some cells of no figure and some figures of no
// cell (an empty figure), each the scene the writer writes for its pieces.
TEST(SceneTexts, EverySceneIsTheOneTheWriterWrites) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const auto size = static_cast<int32_t>(1 + random() % 64);
    std::vector<Cube> cells;
    cells.reserve(static_cast<std::size_t>(size));
    for (int32_t k = 0; k < size; ++k) cells.emplace_back(k % 4, k / 4 % 4, k / 16);
    const auto figures = static_cast<int32_t>(1 + random() % 16);
    CellBoard board;
    board.fill(NO_FIGURE);
    for (int32_t k = 0; k < size; ++k)
      if (random() % 8 != 0)
        board[static_cast<std::size_t>(k)] =
            static_cast<uint8_t>(random() % static_cast<uint32_t>(figures));

    const SceneTexts texts(cells, figures);
    std::string scene;
    scene.reserve(texts.longest());
    const char* const kept = scene.data();
    texts.render(board, scene);
    ASSERT_EQ(scene, written_scene(board, cells, figures));
    EXPECT_LE(scene.size(), texts.longest());
    EXPECT_EQ(scene.data(), kept);  // the scene needed no more room than was made at first
  }
}

}  // namespace
