/*
 * Checks how piece text becomes a list of pieces, and each piece a list of its distinct turns.
 * Lists end with a null pointer; a table holds one such list per piece, in the order of the
 * pieces. Entry 0 of a list is the piece itself, moved to the corner and sorted, and later entries
 * follow in a fixed order that other tests index into. The tests cover malformed text, symmetric
 * shapes, coordinates at the ends of int32_t, the planar variant and the independence of a table
 * from its input.
 */
#include "pieces/orientations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "pieces/piece_set.h"
#include "pieces_support.h"

namespace {

// Takes the text of a single piece, without the braces of a list around it. The Piece is a
// temporary that is gone on return, so the list must hold copies of its own.
PieceListHolder orientations_of(const char* element) {
  return PieceListHolder(make_orientations(Piece{TextSpan(element)}));
}

TEST(PieceList, BuiltInTextGivesTwelvePieces) {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  ASSERT_EQ(list_length(pieces.get()), 12);
  std::vector<int32_t> counts(12);
  for (int32_t i = 0; i < 12; ++i) counts[i] = pieces.get()[i]->count;
  // The counts add up to 60, the number of cells of a 3 x 4 x 5 box.
  EXPECT_EQ(counts, (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 6}));
  // Text counts from 1 and coordinates from 0, so a cube 2.1.3 reads as {1, 0, 2}.
  EXPECT_EQ(cubes_of(*pieces.get()[0]),
            (CubeList{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}}));
}

TEST(PieceList, MalformedTextDegrades) {
  struct Case {
    const char* text;
    std::vector<int32_t> counts;
  };
  // This parser reports no error. An element that is no piece, like x, still takes its place with
  // 0 cubes, which keeps later pieces from moving up. With one closing brace too few, the last
  // element is lost: the last two texts give {1, 0} and {1}.
  const Case cases[] = {
      {"", {}},
      {"{}", {}},
      {"{{}}", {0}},
      {"{{1.1.1}, x, {2.2.2, 3.3.3}", {1, 0}},
      {"{{1.1.1}, {2.2.2, {3.3.3}}", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PieceListHolder pieces(parse_piece_list(c.text));
    std::vector<int32_t> counts;
    // Entry 0 is read without a check of the list pointer, so even the empty text must give a list
    // with its terminator.
    for (int32_t i = 0; pieces.get()[i] != nullptr; ++i) counts.push_back(pieces.get()[i]->count);
    EXPECT_EQ(counts, c.counts);
  }
}

TEST(PieceList, NullAndEmptyLists) {
  EXPECT_EQ(list_length(static_cast<PieceList>(nullptr)), 0);
  Piece* only_terminator[] = {nullptr};
  EXPECT_EQ(list_length(only_terminator), 0);
  // Nothing is checked after these two calls; the test fails here only by crashing.
  free_piece_list(nullptr);
  free_orientation_table(nullptr);
}

TEST(OrientationTable, BuiltInOrientationCounts) {
  const auto table = builtin_table();
  const auto lengths = lengths_of(table.get());
  // A cube has 24 turns, and a length is 24 divided by the number of turns that leave the piece
  // unchanged: 24 / 2 = 12, and 24 / 8 = 3 for the plus.
  EXPECT_EQ(lengths, (std::vector<int32_t>{12, 12, 24, 24, 24, 12, 24, 12, 12, 24, 3, 24}));
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0), 207);
}

TEST(OrientationTable, EveryListIsNormalizedAndDistinct) {
  const auto table = builtin_table();
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  for (int32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const PieceList list = table.get()[i];
    Piece normalized(*pieces.get()[i]);
    normalized.normalize();
    EXPECT_EQ(compare_pieces(*list[0], normalized), 0);
    for (int32_t j = 0; list[j] != nullptr; ++j) {
      Piece again(*list[j]);
      // Normalizing a second time must change nothing; otherwise equal shapes could differ in the
      // comparisons below and be listed twice.
      again.normalize();
      EXPECT_EQ(compare_pieces(again, *list[j]), 0);
      for (int32_t k = 0; k < j; ++k) EXPECT_NE(compare_pieces(*list[k], *list[j]), 0);
    }
  }
}

// Pins the order as well as the shapes, because tests/oracle/prepare_test.cpp picks entries by
// index. The plus has one entry for each plane it can lie in: z = 0, then y = 0, then x = 0.
TEST(OrientationTable, GenerationOrderOfNamedPieces) {
  const auto plus = orientations_of("{2.1.1, 1.2.1, 2.2.1, 3.2.1, 2.3.1}");
  ASSERT_EQ(list_length(plus.get()), 3);
  EXPECT_EQ(cubes_of(*plus.get()[0]),
            (CubeList{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}}));
  EXPECT_EQ(cubes_of(*plus.get()[1]),
            (CubeList{{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 2}}));
  EXPECT_EQ(cubes_of(*plus.get()[2]),
            (CubeList{{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 1, 2}}));

  const auto first = orientations_of("{1.1.1, 2.1.1, 1.1.2, 1.1.3, 2.1.3}");
  ASSERT_EQ(list_length(first.get()), 12);
  EXPECT_EQ(cubes_of(*first.get()[8]),
            (CubeList{{0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}}));

  const auto third = orientations_of("{1.1.1, 2.1.1, 2.2.1, 2.3.1, 2.4.1}");
  ASSERT_EQ(list_length(third.get()), 24);
  EXPECT_EQ(cubes_of(*third.get()[0]),
            (CubeList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}}));
  // A quarter turn about z takes (x, y) to (-y, x) and the shape back to the corner: the cube at
  // (1, 3) goes to (-3, 1), and adding 3 to x gives (0, 1).
  EXPECT_EQ(cubes_of(*third.get()[1]),
            (CubeList{{3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}}));
  EXPECT_EQ(cubes_of(*third.get()[16]),
            (CubeList{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}}));
  // Entries 4-7 are one quarter turn about x, then 0-3 about z.
  for (int32_t z_turns = 0; z_turns < 4; ++z_turns) {
    Piece expected(*third.get()[0]);
    expected.rotate_x();
    for (int32_t t = 0; t < z_turns; ++t) expected.rotate_z();
    // No normalize call follows the turns, so the match relies on rotate_x and rotate_z for
    // position and cube order.
    EXPECT_EQ(compare_pieces(*third.get()[4 + z_turns], expected), 0);
  }
}

TEST(OrientationTable, PositionAndCubeOrderDoNotMatter) {
  const auto given = orientations_of("{1.1.1, 2.1.1, 2.2.1, 2.3.1, 2.4.1}");
  // The same five cubes in another order, shifted by 2, 1 and 6 along x, y and z.
  const auto moved = orientations_of("{4.3.7, 4.4.7, 3.2.7, 4.5.7, 4.2.7}");
  ASSERT_EQ(list_length(moved.get()), list_length(given.get()));
  for (int32_t j = 0; given.get()[j] != nullptr; ++j)
    EXPECT_EQ(compare_pieces(*given.get()[j], *moved.get()[j]), 0) << j;
}

// As many orientations as a shape has distinct turns: fewer for symmetric shapes, and 24 for
// one whose coordinates saturate at the ends of int32_t, which stays a bounded list of exact
// shapes.
TEST(OrientationTable, OneOrientationPerDistinctTurn) {
  struct Case {
    const char* text;
    int32_t orientations;
  };
  const Case cases[] = {
      {"{5.5.5}", 1},
      {"{}", 1},
      {"{1.1.1, 2.1.1}", 3},
      {"{1.1.1, 2.1.1, 1.2.1, 2.2.1, 1.1.2, 2.1.2, 1.2.2, 2.2.2}", 1},
      {"{-2147483648.1.1, 2147483647.1.1, 1.-2147483648.2147483647}", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(list_length(orientations_of(c.text).get()), c.orientations);
  }
  // The least x is INT32_MIN, so a cube at x = 0 would have to move to 2^31, one more than int32_t
  // holds, and stops at INT32_MAX. The second and third cubes therefore end at the same x though
  // they began far apart.
  const auto extreme =
      orientations_of("{-2147483648.1.1, 2147483647.1.1, 1.-2147483648.2147483647}");
  EXPECT_EQ(
      cubes_of(*extreme.get()[0]),
      (CubeList{{0, INT32_MAX, 0}, {INT32_MAX, INT32_MAX, 0}, {INT32_MAX, 0, INT32_MAX - 1}}));
}

// Kept in the plane: the distinct quarter turns about z, the piece first, never turned over, so a
// piece unlike its mirror image keeps its hand and one standing on a cube keeps its up and down.
TEST(OrientationTable, PlanarOrientationsAreTheQuarterTurnsAboutZ) {
  struct Case {
    const char* text;
    int32_t orientations;
    bool handed;  // unlike its mirror image
  };
  const Case cases[] = {
      {"{1.1.1, 1.2.1, 1.3.1, 2.1.1}", 4, true},   // the L tetromino
      {"{1.1.1, 2.1.1, 2.2.1, 3.2.1}", 2, true},   // the S tetromino
      {"{2.2.1, 3.2.1, 2.3.1, 3.3.1}", 1, false},  // the square, off the origin
      {"{1.1.1, 1.1.2}", 1, false},                // a standing domino
      {"{1.1.1, 2.1.1, 2.2.1, 2.2.2}", 4, true},   // a screw
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Piece piece{TextSpan(c.text)};
    const PieceListHolder planar(make_planar_orientations(piece));
    ASSERT_EQ(list_length(planar.get()), c.orientations);
    piece.normalize();
    EXPECT_EQ(compare_pieces(*planar.get()[0], piece), 0);
    for (int32_t o = 1; o < c.orientations; ++o) {
      // The piece is turned once per pass, so at entry o it has had o turns. The S has two entries
      // because its half turn gives the first shape again.
      piece.rotate_z();
      EXPECT_EQ(compare_pieces(*planar.get()[o], piece), 0) << "turn " << o;
    }
    Piece mirrored(*planar.get()[0]);
    // One mirror direction is enough: the mirror image in y or in a diagonal differs from this one
    // by quarter turns about z, and the loop looks through those.
    mirrored.mirror_x();
    bool mirror_held = false;
    for (int32_t o = 0; o < c.orientations; ++o)
      mirror_held = mirror_held || compare_pieces(*planar.get()[o], mirrored) == 0;
    EXPECT_NE(mirror_held, c.handed);
  }
  const PieceListHolder pieces(parse_piece_list("{{1.1.1, 2.1.1}, {1.1.1, 1.1.2}}"));
  // The second argument asks for planar lists. The lying domino has 2 entries and the standing one
  // 1, where the full lists would have 3 each.
  const OrientationTableHolder table(make_orientation_table(pieces.get(), true));
  EXPECT_EQ(lengths_of(table.get()), (std::vector<int32_t>{2, 1}));
}

TEST(OrientationTable, SharesNothingWithItsInput) {
  PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  const PieceListHolder untouched(parse_piece_list(PIECE_SET_TEXT));
  const OrientationTableHolder table(make_orientation_table(pieces.get()));
  // The second parse serves as the reference, so a piece normalized or turned in place in the
  // caller's list would show here.
  for (int32_t i = 0; i < 12; ++i)
    EXPECT_EQ(compare_pieces(*pieces.get()[i], *untouched.get()[i]), 0);
  pieces.reset();  // the table must not depend on the list it was built from
  EXPECT_EQ(lengths_of(table.get()).size(), 12u);
  EXPECT_EQ(cubes_of(*table.get()[11][0]).size(), 6u);
}

}  // namespace
