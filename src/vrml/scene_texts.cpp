#include "vrml/scene_texts.h"

#include <sstream>

#include "pieces/piece.h"
#include "vrml/vrml_writer.h"

namespace {

// The prefixes of write_vrml_scene: its figures' lines and, one blank deeper, their cubes'.
constexpr const char* FIGURE_PREFIX = " ";
constexpr const char* CUBE_PREFIX = "  ";

template <typename Write>
std::string text_of(Write write) {
  std::ostringstream out;
  write(out);
  return std::move(out).str();
}

}  // namespace

SceneTexts::SceneTexts(int32_t figures)
    : head_(text_of([](std::ostream& out) { write_vrml_scene_head(out); })),
      figure_end_(std::string(FIGURE_PREFIX) + "}\n"),
      scene_end_("}\n") {
  for (int32_t i = 0; i < figures; ++i)
    figure_heads_.push_back(text_of([i, figures](std::ostream& out) {
      write_vrml_figure_head(out, FIGURE_PREFIX, i, figures);
    }));
  cubes_.resize(BOX_CELLS);
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x)
        cubes_[static_cast<std::size_t>(scan_index(x, y, z))] =
            text_of([x, y, z](std::ostream& out) {
              write_vrml_cube(out, CUBE_PREFIX, Cube(x, y, z), FRAME_INNER_SIZE);
            });
  longest_ = head_.size() + scene_end_.size();
  for (const std::string& text : figure_heads_) longest_ += text.size() + figure_end_.size();
  for (const std::string& text : cubes_) longest_ += text.size();
}

void SceneTexts::render(const Board& board, std::string& out) const {
  out.assign(head_);
  const auto figures = static_cast<int32_t>(figure_heads_.size());
  for (int32_t i = 0; i < figures; ++i) {
    out += figure_heads_[static_cast<std::size_t>(i)];
    for (int32_t z = 0; z < BOX_Z; ++z)
      for (int32_t y = 0; y < BOX_Y; ++y)
        for (int32_t x = 0; x < BOX_X; ++x)
          if (board[static_cast<std::size_t>(board_index(x, y, z))] == i)
            out += cubes_[static_cast<std::size_t>(scan_index(x, y, z))];
    out += figure_end_;
  }
  out += scene_end_;
}
