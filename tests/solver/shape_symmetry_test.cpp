/*
 * Tests the symmetry finder and the lattice motions by counting and by lookup. One test compares
 * the number of motions that keep each of several shapes, first without and then with reflections,
 * with known counts. The other moves a piece without symmetry by each lattice motion and looks the
 * image up in the orientation list of the piece or of its mirror image.
 */
#include "solver/shape_symmetry.h"

#include <gtest/gtest.h>

#include <set>

#include "pieces/orientations.h"
#include "pieces_support.h"
#include "puzzle_support.h"

namespace {

TEST(ShapeSymmetry, FindsTheMotionsThatKeepAShape) {
  // Three arms of two cells meet in a corner cell: the turns about their diagonal give 3
  // rotations, and swapping two axes brings the motions to 6.
  std::vector<Cube> tripod{Cube(0, 0, 0)};
  for (int32_t k = 1; k <= 2; ++k) {
    tripod.emplace_back(k, 0, 0);
    tripod.emplace_back(0, k, 0);
    tripod.emplace_back(0, 0, k);
  }
  // The motions include the rotations, so a shape that some reflection keeps has twice as many;
  // the screw has none and stays at 2.
  const struct {
    const char* name;
    std::vector<Cube> cells;
    std::size_t rotations;
    std::size_t motions;
  } cases[] = {
      {"3x4x5", box_of(3, 4, 5), 4, 8},
      {"3x3x3", box_of(3, 3, 3), 24, 48},
      {"6x10x1", box_of(6, 10, 1), 4, 8},
      {"2x2x8", box_of(2, 2, 8), 8, 16},
      {"one cell", box_of(1, 1, 1), 24, 48},
      {"tripod", shape_of(tripod), 3, 6},
      {"screw", shape_of({Cube(0, 0, 0), Cube(1, 0, 0), Cube(1, 1, 0), Cube(1, 1, 1)}), 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rotations = shape_symmetries(c.cells, false);
    EXPECT_EQ(rotations.size(), c.rotations);
    EXPECT_EQ(shape_symmetries(c.cells, true).size(), c.motions);
    // Stops an empty result before the loop reads its first element.
    ASSERT_FALSE(rotations.empty());
    for (std::size_t k = 0; k < c.cells.size(); ++k)
      EXPECT_EQ(rotations[0].image[k], static_cast<int32_t>(k)) << "the identity first";
  }
}

TEST(ShapeSymmetry, TheRotationsAreThoseOfTheOrientationTable) {
  // A piece without symmetry: its 24 orientations are exactly its images under the rotations,
  // and the improper motions give its mirror image's.
  const Piece piece = piece_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}});
  const PieceListHolder orientations(make_orientations(piece));
  ASSERT_EQ(list_length(orientations.get()), 24);
  Piece mirror(piece);
  mirror.mirror_x();
  const PieceListHolder mirrored(make_orientations(mirror));
  const auto held = [](const PieceList list, const Piece& shape) {
    for (int32_t j = 0; list[j] != nullptr; ++j)
      if (compare_pieces(*list[j], shape) == 0) return true;
    return false;
  };
  std::set<std::vector<Coordinates>> images;
  for (const Motion& m : lattice_motions()) {
    const Piece image = moved_piece(piece, m);
    EXPECT_TRUE(held(m.proper ? orientations.get() : mirrored.get(), image));
    images.insert(cubes_of(image));
  }
  // The set drops duplicates, so 48 means that no two motions give the same cubes.
  EXPECT_EQ(images.size(), 48u);
}

}  // namespace
