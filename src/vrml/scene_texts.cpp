/*
 * Prepares the texts of solution scenes once, mostly through the VRML writer's functions, and then
 * builds each scene by appending them. The constructor fills the tables and adds up their sizes;
 * render only reads them, so one object serves many boards.
 */
#include "vrml/scene_texts.h"

#include <new>
#include <numeric>
#include <sstream>

#include "pieces/piece.h"
#include "vrml/vrml_writer.h"

namespace {

// The prefixes of write_vrml_scene: its figures' lines and, one blank deeper, their cubes'.
constexpr const char* FIGURE_PREFIX = " ";
constexpr const char* CUBE_PREFIX = "  ";

// A stream swallows a failed allocation as badbit, which would leave a text short: it is a
// failure of the run instead.
template <typename Write>
std::string text_of(Write write) {
  std::ostringstream out;
  write(out);
  if (!out) throw std::bad_alloc();
  return std::move(out).str();
}

}  // namespace

SceneTexts::SceneTexts(int32_t figures)
    : head_(text_of([](std::ostream& out) { write_vrml_scene_head(out); })),
      figure_end_(std::string(FIGURE_PREFIX) + "}\n"),
      scene_end_("}\n") {
  // A head depends on the number of figures as well as on i, so the object fits only boards with
  // that number.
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
  const auto add_size = [](std::size_t sum, const std::string& text) { return sum + text.size(); };
  longest_ = std::accumulate(
      figure_heads_.begin(), figure_heads_.end(),
      head_.size() + scene_end_.size() + figure_end_.size() * figure_heads_.size(), add_size);
  // Each cube block counts once, not once per figure, because a cell holds a single board value
  // and so lands in at most one figure.
  longest_ = std::accumulate(cubes_.begin(), cubes_.end(), longest_, add_size);
}

void SceneTexts::render(const Board& board, std::string& out) const {
  out.assign(head_);
  const auto figures = static_cast<int32_t>(figure_heads_.size());
  for (int32_t i = 0; i < figures; ++i) {
    out += figure_heads_[static_cast<std::size_t>(i)];
    // The whole box is scanned again for each figure, which groups its cubes under its head in
    // scan order; a cell whose value is no figure index never matches.
    for (int32_t z = 0; z < BOX_Z; ++z)
      for (int32_t y = 0; y < BOX_Y; ++y)
        for (int32_t x = 0; x < BOX_X; ++x)
          if (board[static_cast<std::size_t>(board_index(x, y, z))] == i)
            out += cubes_[static_cast<std::size_t>(scan_index(x, y, z))];
    out += figure_end_;
  }
  out += scene_end_;
}
