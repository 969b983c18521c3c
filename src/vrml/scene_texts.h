#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "solver/box.h"

// The texts of solution scenes, made once per run, so that a scene is put together by copying:
// the fixed head, each figure's head, and the block of each cube of the box. The scene of a board
// is byte for byte what write_vrml_scene writes for that board's pieces, each holding its cells
// in scan order (board_to_pieces).
class SceneTexts {
 public:
  // For boards of `figures` pieces, indices 0 ... figures - 1.
  explicit SceneTexts(int32_t figures);

  // The scene of a board into `out`, which is cleared first; allocates nothing once `out` holds
  // longest() characters. Cells of no figure are left out.
  void render(const Board& board, std::string& out) const;
  // The length of the longest scene: every cell covered.
  std::size_t longest() const { return longest_; }

 private:
  std::string head_;
  std::vector<std::string> figure_heads_;
  std::string figure_end_;
  std::string scene_end_;
  std::vector<std::string> cubes_;  // by scan index
  std::size_t longest_ = 0;
};
