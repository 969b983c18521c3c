/*
 * Checks the scene that shows a piece list side by side, by reading cube positions back out of the
 * written text. Each test parses a list, writes it through display_of and compares the corners
 * found by first_corners with columns worked out by hand. Line counts cover the rest of the layout
 * without comparing the whole text.
 */
#include "vrml/input_display.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pieces/piece_set.h"
#include "pieces_support.h"
#include "vrml/vrml_writer.h"

namespace {

// The first outer corner of every cube block, in order.
std::vector<Coordinates> first_corners(const std::string& scene) {
  std::vector<Coordinates> corners;
  // Exactly five spaces must stand between the line break and the first number, so lines indented
  // more deeply do not match.
  const std::regex corner("\n {5}(-?\\d+) (-?\\d+) (-?\\d+), ");
  for (std::sregex_iterator it(scene.begin(), scene.end(), corner), end; it != end; ++it)
    corners.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
  return corners;
}

std::string display_of(const PieceList pieces) {
  std::ostringstream out;
  write_input_display(out, pieces);
  return out.str();
}

TEST(InputDisplay, LaysThePiecesOutInARow) {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  const PieceListHolder untouched(parse_piece_list(PIECE_SET_TEXT));
  const std::string scene = display_of(pieces.get());
  // Writing twice must give the same text: the shift to a column may not stay behind in the
  // pieces.
  EXPECT_EQ(scene, display_of(pieces.get()));
  for (int32_t i = 0; i < 12; ++i)
    EXPECT_EQ(compare_pieces(*pieces.get()[i], *untouched.get()[i]), 0);

  // Each piece's cubes keep their text order and are moved to start at the piece's column.
  const int32_t starts[] = {0, 3, 7, 10, 13, 16, 20, 23, 27, 30, 34, 38};
  const auto corners = first_corners(scene);
  ASSERT_EQ(corners.size(), 60u);
  std::size_t k = 0;
  for (int32_t i = 0; i < 12; ++i) {
    const Piece& piece = *pieces.get()[i];
    int32_t b[6];
    // The first three bounds serve as the lowest x, y and z; subtracting them moves a piece to its
    // column and to y = z = 0.
    piece.bounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int32_t c = 0; c < piece.count; ++c, ++k) {
      const Cube& cube = *piece.cubes[c];
      EXPECT_EQ(corners[k], (Coordinates{starts[i] + cube.x - b[0], cube.y - b[1], cube.z - b[2]}))
          << "piece " << i << " cube " << c;
    }
  }
  // 13 lines frame the scene, and each piece adds 8 and each cube 24.
  EXPECT_EQ(std::count(scene.begin(), scene.end(), '\n'), 13 + 12 * 8 + 60 * 24);
}

TEST(InputDisplay, EmptyPiecesAndNegativeCoordinates) {
  const PieceListHolder empty(parse_piece_list("{}"));
  const std::string scene = display_of(empty.get());
  EXPECT_EQ(std::count(scene.begin(), scene.end(), '\n'), 13);

  // The empty piece has no corner but still takes column 3, which puts the third piece at 5
  // instead of 3.
  const PieceListHolder pieces(parse_piece_list("{{0.-4.1, 1.-4.1}, {}, {5.5.5}}"));
  const auto corners = first_corners(display_of(pieces.get()));
  EXPECT_EQ(corners, (std::vector<Coordinates>{{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}));
}

}  // namespace
