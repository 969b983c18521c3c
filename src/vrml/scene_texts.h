#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pieces/piece.h"
#include "pieces/puzzle_text.h"

// A solution of any puzzle of at most PUZZLE_CELLS_MAX cells, as the scenes take it: board[k] is
// the index of the piece that covers the k-th cell of the puzzle (NO_FIGURE for none). A puzzle
// of that many pieces, one cube each, has a piece 255 too, but a solution leaves no cell without
// a piece.
using CellBoard = std::array<uint8_t, PUZZLE_CELLS_MAX>;
constexpr uint8_t NO_FIGURE = 255;

// The texts of solution scenes, made once per run, so that a scene is put together by copying:
// the fixed head, each figure's head, and the block of each cube of the puzzle. The scene of a
// board is byte for byte what write_vrml_scene writes for that board's pieces, each holding its
// cells in the order of the puzzle's cells.
class SceneTexts {
 public:
  // For boards of `figures` pieces, indices 0 ... figures - 1, over `cells` (at most
  // PUZZLE_CELLS_MAX).
  SceneTexts(const std::vector<Cube>& cells, int32_t figures);

  // The scene of a board into `out`, which is cleared first; allocates nothing once `out` holds
  // longest() characters. Cells of no figure are left out.
  void render(const CellBoard& board, std::string& out) const;
  // The length of the longest scene: every cell covered.
  std::size_t longest() const { return longest_; }

 private:
  std::string head_;
  std::vector<std::string> figure_heads_;
  std::string figure_end_;
  std::string scene_end_;
  std::vector<std::string> cubes_;  // by cell
  std::size_t longest_ = 0;
};
