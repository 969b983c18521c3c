// The counting search's own cell order: which turn it takes. That a turned shape keeps its count
// is checked with the plain count in puzzle_search_test.cpp.

#include "solver/count_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pieces/orientations.h"
#include "puzzle_support.h"

namespace {

std::vector<Cube> cubes_of_piece(const Piece& piece) {
  std::vector<Cube> cubes;
  cubes.reserve(static_cast<std::size_t>(piece.count));
  for (int32_t k = 0; k < piece.count; ++k) cubes.push_back(*piece.cubes[k]);
  return cubes;
}

bool same_cells(const std::vector<Cube>& a, const std::vector<Cube>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (compare_cubes(a[i], b[i]) != 0) return false;
  return true;
}

TEST(TurnForCount, MakesTheLongestAxisYTheMiddleXAndTheShortestZ) {
  struct Turn {
    int32_t from[3];
    int32_t to[3];
  };
  const Turn turns[] = {
      {{10, 6, 1}, {6, 10, 1}}, {{1, 6, 10}, {6, 10, 1}}, {{2, 5, 6}, {5, 6, 2}},
      {{6, 5, 2}, {5, 6, 2}},   {{2, 3, 10}, {3, 10, 2}}, {{5, 2, 6}, {5, 6, 2}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message() << t.from[0] << "x" << t.from[1] << "x" << t.from[2]);
    std::vector<Cube> cells = box_of(t.from[0], t.from[1], t.from[2]);
    EXPECT_TRUE(turn_for_count(cells));
    EXPECT_TRUE(same_cells(cells, box_of(t.to[0], t.to[1], t.to[2])));
  }
}

TEST(TurnForCount, LeavesAShapeWithTheLongestYOrTheMiddleXAsItIs) {
  for (const std::vector<Cube>& box : {box_of(6, 10, 1), box_of(4, 4, 4), box_of(2, 4, 4),
                                       box_of(3, 4, 2), box_of(2, 2, 8), box_of(1, 1, 1)}) {
    std::vector<Cube> cells = box;
    EXPECT_FALSE(turn_for_count(cells));
    EXPECT_TRUE(same_cells(cells, box));
  }
}

// The cells as a piece of their own, normalized.
Piece piece_of(const std::vector<Cube>& cells) {
  Piece piece(static_cast<int32_t>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i) *piece.cubes[i] = cells[i];
  piece.normalize();
  return piece;
}

bool among(const PieceListHolder& list, const Piece& piece) {
  for (int32_t i = 0; list.get()[i] != nullptr; ++i)
    if (compare_pieces(*list.get()[i], piece) == 0) return true;
  return false;
}

TEST(TurnForCount, TurnsAndNeverMirrors) {
  // Arms of three, two and one cubes along x, y and z from a corner: a shape unlike its mirror
  // image, in a 4 x 3 x 2 box, whose turn into 3 x 4 x 2 swaps two axes.
  const std::vector<Cube> shape =
      shape_of({Cube(0, 0, 0), Cube(1, 0, 0), Cube(2, 0, 0), Cube(3, 0, 0), Cube(0, 1, 0),
                Cube(0, 2, 0), Cube(0, 0, 1)});
  std::vector<Cube> cells = shape;
  ASSERT_TRUE(turn_for_count(cells));
  EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end(),
                             [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; }));
  const PieceListHolder rotations(make_orientations(piece_of(shape)));
  Piece mirrored = piece_of(shape);
  mirrored.mirror_x();
  ASSERT_FALSE(among(rotations, mirrored));
  EXPECT_TRUE(among(rotations, piece_of(cells)));
}

// Pieces kept in their plane turn only about z, so their puzzle turns only by swapping x and y,
// in the cells and in the pieces alike: there an L becomes the L turned over, a J; a box whose
// z is its longest axis keeps its order.
TEST(TurnForCount, KeepsTheZAxisOfPiecesKeptInTheirPlane) {
  const Puzzle puzzle =
      make_puzzle("{{1.1.1, 1.2.1, 1.3.1, 2.1.1}, {1.1.1, 1.1.2}}", box_of(5, 3, 2), false, true);
  const Puzzle turned = turned_for_count(puzzle);
  EXPECT_TRUE(same_cells(turned.cells, box_of(3, 5, 2)));
  EXPECT_TRUE(turned.planar);
  EXPECT_TRUE(same_cells(cubes_of_piece(*turned.pieces.get()[0]),
                         {Cube(0, 0, 0), Cube(1, 0, 0), Cube(2, 0, 0), Cube(0, 1, 0)}));
  EXPECT_TRUE(same_cells(cubes_of_piece(*turned.pieces.get()[1]), {Cube(0, 0, 0), Cube(0, 0, 1)}));

  const Puzzle standing = make_puzzle("{{1.1.1}}", box_of(2, 3, 5), false, true);
  EXPECT_TRUE(same_cells(turned_for_count(standing).cells, box_of(2, 3, 5)));
  std::vector<Cube> free_cells = box_of(2, 3, 5);
  EXPECT_TRUE(turn_for_count(free_cells));
}

}  // namespace
