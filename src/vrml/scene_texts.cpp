#include "vrml/scene_texts.h"

#include <algorithm>
#include <iterator>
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

SceneTexts::SceneTexts(const std::vector<Cube>& cells, int32_t figures)
    : head_(text_of([](std::ostream& out) { write_vrml_scene_head(out); })),
      figure_end_(std::string(FIGURE_PREFIX) + "}\n"),
      scene_end_("}\n") {
  for (int32_t i = 0; i < figures; ++i)
    figure_heads_.push_back(text_of([i, figures](std::ostream& out) {
      write_vrml_figure_head(out, FIGURE_PREFIX, i, figures);
    }));
  std::transform(cells.begin(), cells.end(), std::back_inserter(cubes_), [](const Cube& cell) {
    return text_of(
        [&cell](std::ostream& out) { write_vrml_cube(out, CUBE_PREFIX, cell, FRAME_INNER_SIZE); });
  });
  const auto add_size = [](std::size_t sum, const std::string& text) { return sum + text.size(); };
  longest_ = std::accumulate(
      figure_heads_.begin(), figure_heads_.end(),
      head_.size() + scene_end_.size() + figure_end_.size() * figure_heads_.size(), add_size);
  longest_ = std::accumulate(cubes_.begin(), cubes_.end(), longest_, add_size);
}

void SceneTexts::render(const CellBoard& board, std::string& out) const {
  out.assign(head_);
  for (std::size_t i = 0; i < figure_heads_.size(); ++i) {
    out += figure_heads_[i];
    for (std::size_t k = 0; k < cubes_.size(); ++k)
      if (board[k] == i) out += cubes_[k];
    out += figure_end_;
  }
  out += scene_end_;
}
