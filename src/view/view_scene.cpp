/*
 * Turns piece lists into scenes that own copies of the cubes, so a scene does not depend on the
 * list it came from. Both views number and colour a piece by its index in the list, and take the
 * box's sizes last, once all cubes are in.
 */
#include "view/view_scene.h"

#include <algorithm>

#include "vrml/colour_format.h"
#include "vrml/input_display.h"

namespace {

ViewPiece view_piece(const Piece& piece, int32_t i, int32_t n) {
  ViewPiece view{i + 1, piece_colour(i, n), {}};
  for (int32_t k = 0; k < piece.count; ++k) view.cubes.push_back(*piece.cubes[k]);
  return view;
}

void take_sizes(ViewScene& scene) {
  for (const ViewPiece& piece : scene.pieces)
    for (const Cube& cube : piece.cubes) {
      // Sizes only grow from 0, so a largest x of 4 gives 5, and a scene without cubes keeps 0.
      scene.size_x = std::max(scene.size_x, cube.x + 1);
      scene.size_y = std::max(scene.size_y, cube.y + 1);
      scene.size_z = std::max(scene.size_z, cube.z + 1);
    }
}

}  // namespace

ViewColour piece_colour(int32_t i, int32_t n) {
  ViewColour colour{};
  // Piece 1 of 4 gets hue 255 / 4 = 63. As i stays below n, the hue stays below 255 and never
  // wraps round to the first piece's.
  hue_to_rgb(static_cast<int32_t>(int64_t{255} * i / n), 255, 255, colour.red, colour.green,
             colour.blue);
  return colour;
}

ViewScene solution_view(const PieceList pieces, const std::vector<int32_t>& order) {
  const int32_t n = list_length(pieces);
  ViewScene scene;
  for (const int32_t i : order) scene.pieces.push_back(view_piece(*pieces[i], i, n));
  take_sizes(scene);
  return scene;
}

ViewScene input_view(const PieceList pieces) {
  const PieceListHolder row = lay_out_in_a_row(pieces);
  const int32_t n = list_length(row.get());
  ViewScene scene;
  for (int32_t i = 0; i < n; ++i) scene.pieces.push_back(view_piece(*row.get()[i], i, n));
  take_sizes(scene);
  return scene;
}
