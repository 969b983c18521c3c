/*
 * These tests cover single cubes, read from tokens like 2.3.4 and ordered by z, y and x, and the
 * pieces made of them. A piece keeps its cubes in the order given until it is normalized, which
 * sorts them and moves the least coordinate on each axis to zero; turns and mirrors leave it in
 * that form, while translate does not. Since compare_pieces goes cube by cube, two pieces of the
 * same shape compare equal only when both are normalized. Arithmetic on coordinates saturates at
 * the ends of the int range.
 */
#include "pieces/piece.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>

#include "pieces_support.h"

namespace {

// Three numbers separated by dots are needed, and whatever follows the third is ignored. Space is
// accepted before a number but not before a dot. A token that falls short gives 0, 0, 0 as a
// whole, even when its first numbers could be read, as in "1.2.". Numbers too large for an int are
// clamped before the 1 is taken off, so 99999999999 gives INT_MAX - 1.
TEST(Cube, ParsesTokensCountedFromOne) {
  struct Case {
    const char* token;
    Coordinates expected;
  };
  const Case cases[] = {
      {"1.1.1", {0, 0, 0}},
      {"2.3.4", {1, 2, 3}},
      {"0.0.0", {-1, -1, -1}},
      {"1.2.3.4", {0, 1, 2}},
      {"1.2.3xyz", {0, 1, 2}},
      {"+2.-3. 4", {1, -4, 3}},
      {" 3.3.3", {2, 2, 2}},
      {"1.2", {0, 0, 0}},
      {"1.2.", {0, 0, 0}},
      {"1..3", {0, 0, 0}},
      {"a.b.c", {0, 0, 0}},
      {".1.1", {0, 0, 0}},
      {"5.5 .5", {0, 0, 0}},
      {"", {0, 0, 0}},
      {"   ", {0, 0, 0}},
      {"99999999999.1.1", {INT_MAX - 1, 0, 0}},
      {"-99999999999.1.1", {INT_MIN, 0, 0}},  // 1 taken from the smallest value saturates
      {"-2147483648.-2147483647.2147483647", {INT_MIN, INT_MIN, INT_MAX - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // Starting from 9, 9, 9 shows that a token that cannot be read overwrites the cube rather than
    // leaving it as it was.
    Cube cube(9, 9, 9);
    cube.parse(c.token);
    EXPECT_EQ((Coordinates{cube.x, cube.y, cube.z}), c.expected);
    const Cube from_span{TextSpan(c.token)};
    EXPECT_EQ((Coordinates{from_span.x, from_span.y, from_span.z}), c.expected);
  }
}

TEST(Cube, ReadsOnlyTheFirst127CharactersOfAToken) {
  // Cut at 127 characters the third number is 0; read whole it would be 5.
  const std::string token = "2.2." + std::string(123, '0') + std::string(72, '0') + "5";
  // The first 4 + 123 characters are the 127 that are read, so the third number is 0 and z is 0 -
  // 1 = -1. The 5 is the very last character.
  ASSERT_EQ(token.size(), 200u);
  const Cube cube{TextSpan(token.c_str())};
  EXPECT_EQ((Coordinates{cube.x, cube.y, cube.z}), (Coordinates{1, 1, -1}));
}

// A later axis counts only when the earlier ones are equal. The last case would overflow if the
// order were taken from the difference of the two z values.
TEST(Cube, ComparesByZThenYThenX) {
  struct Case {
    Coordinates a, b;
    int expected;
  };
  const Case cases[] = {
      {{5, 5, 0}, {0, 0, 1}, -1},
      {{5, 0, 1}, {0, 1, 1}, -1},
      {{1, 1, 1}, {0, 1, 1}, 1},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{0, 0, INT_MIN}, {0, 0, INT_MAX}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a[0] << "." << c.a[1] << "." << c.a[2] << " against "
                                    << c.b[0] << "." << c.b[1] << "." << c.b[2]);
    EXPECT_EQ(compare_cubes(Cube(c.a[0], c.a[1], c.a[2]), Cube(c.b[0], c.b[1], c.b[2])),
              c.expected);
    // Swapping the two cubes must flip the sign, as sorting needs a consistent order.
    EXPECT_EQ(compare_cubes(Cube(c.b[0], c.b[1], c.b[2]), Cube(c.a[0], c.a[1], c.a[2])),
              -c.expected);
  }
}

// An empty or unreadable token still adds a cube at 0, 0, 0, so "{1.1.1,, x}" has three, and
// normalizing keeps the duplicates. Text without braces gives no cubes at all.
TEST(Piece, ReadsCubesInTextOrder) {
  struct Case {
    const char* element;
    CubeList read;
    CubeList normalized;
  };
  const Case cases[] = {
      {"{1.1.1, 2.1.1, 1.1.2, 1.1.3, 2.1.3}",
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}},
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}}},
      {"{2.1.1, 1.1.1}", {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}},
      {"{3.3.3}", {{2, 2, 2}}, {{0, 0, 0}}},
      {"{1.1.1,, x}", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"{}", {}, {}},
      {"1.1.1", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Piece piece{TextSpan(c.element)};
    EXPECT_EQ(piece.count, static_cast<int32_t>(c.read.size()));
    EXPECT_EQ(cubes_of(piece), c.read);
    piece.normalize();
    EXPECT_EQ(cubes_of(piece), c.normalized);
  }
}

// Each operation normalizes its result, so even a lone cube at (2, 3, 4) ends at the origin. For
// mirror_x, negating x takes the cubes to x = 0, -1, -1; moving them by 1 gives 1, 0, 0, and
// sorting puts (0, 0, 0) before (1, 0, 0) and (0, 1, 0).
TEST(Piece, TurnsAndMirrorNormalize) {
  struct Case {
    const char* name;
    void (Piece::*operation)();
    CubeList before;
    CubeList after;
  };
  const Case cases[] = {
      {"rotate_x of one cube", &Piece::rotate_x, {{2, 3, 4}}, {{0, 0, 0}}},
      {"rotate_x", &Piece::rotate_x, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}}},
      {"rotate_y", &Piece::rotate_y, {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}}},
      {"rotate_z", &Piece::rotate_z, {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}},
      {"mirror_x",
       &Piece::mirror_x,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Piece piece = piece_of(c.before);
    (piece.*c.operation)();
    EXPECT_EQ(cubes_of(piece), c.after);
  }
}

TEST(Piece, FourQuarterTurnsOrTwoMirrorsGiveThePieceBack) {
  Piece start = piece_of({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 1, 1}});
  // The results below come back normalized, so the piece they are compared with must be normalized
  // too.
  start.normalize();
  for (auto operation : {&Piece::rotate_x, &Piece::rotate_y, &Piece::rotate_z}) {
    Piece piece(start);
    for (int i = 0; i < 4; ++i) (piece.*operation)();
    EXPECT_EQ(compare_pieces(piece, start), 0);
  }
  Piece mirrored(start);
  mirrored.mirror_x();
  // Without this check a mirror that did nothing would pass the one after the second mirror.
  EXPECT_NE(compare_pieces(mirrored, start), 0);
  mirrored.mirror_x();
  EXPECT_EQ(compare_pieces(mirrored, start), 0);
}

// Translating moves the cubes but leaves them unsorted; normalizing then takes off the least
// values (5, -1, 0) and puts the cube at the origin first.
TEST(Piece, TranslateKeepsOrderAndNormalizeBringsLeastToZero) {
  Piece piece = piece_of({{1, 0, 0}, {0, 0, 0}});
  piece.translate(5, -1, 0);
  EXPECT_EQ(cubes_of(piece), (CubeList{{6, -1, 0}, {5, -1, 0}}));
  piece.normalize();
  EXPECT_EQ(cubes_of(piece), (CubeList{{0, 0, 0}, {1, 0, 0}}));
}

TEST(Piece, BoundsSpanTheCubes) {
  int32_t b[6];
  const Piece piece = piece_of({{1, 5, -2}, {3, 0, 4}, {-1, 2, 0}});
  piece.bounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The three least values come first, then the three greatest, each in the order x, y, z. They
  // may come from different cubes: here the least x is from the third and the least y from the
  // second.
  EXPECT_EQ(std::vector<int32_t>(b, b + 6), (std::vector<int32_t>{-1, 0, -2, 3, 5, 4}));
  for (const int32_t count : {0, 6}) {
    SCOPED_TRACE(count);
    // A piece made from a count alone has that many cubes, all at 0, 0, 0.
    Piece blank(count);
    EXPECT_EQ(blank.count, count);
    // The array still holds the earlier results, so the zeros show that bounds sets all six values
    // even for a piece without cubes.
    blank.bounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(std::vector<int32_t>(b, b + 6), std::vector<int32_t>(6, 0));
    blank.normalize();
    EXPECT_EQ(cubes_of(blank), CubeList(static_cast<std::size_t>(count), Coordinates{0, 0, 0}));
  }
}

// The first pair of cubes that differ decides, by z before y before x. The counts matter only when
// one piece is the beginning of the other, and then the shorter comes first.
TEST(Piece, ComparesCubeByCubeThenByCount) {
  struct Case {
    CubeList a, b;
    int expected;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, 0},
      {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, -1},
      {{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {1, 0, 0}}, 1},
      {{{0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, -1},
      {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}}, 1},
      {{{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, 1},  // order matters
      {{}, {}, 0},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(compare_pieces(piece_of(cases[k].a), piece_of(cases[k].b)), cases[k].expected);
  }
}

TEST(Piece, CopiesAreDeep) {
  Piece six = piece_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
  Piece four = piece_of({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
  // The counts differ, 4 against 6, so assignment has to replace the storage and not just
  // overwrite the cubes.
  four = six;
  EXPECT_EQ(four.count, 6);
  EXPECT_EQ(compare_pieces(four, six), 0);
  // The cubes are equal in value here; what must differ is where they are kept.
  EXPECT_NE(four.cubes[0], six.cubes[0]);
  // Moving the source must leave the copy alone: its last cube stays at (5, 0, 0).
  six.translate(1, 1, 1);
  EXPECT_EQ(cubes_of(four)[5], (Coordinates{5, 0, 0}));
  Piece& same = four;
  // Assigning a piece to itself must keep its cubes; freeing them before copying would lose them.
  four = same;
  EXPECT_EQ(cubes_of(four)[5], (Coordinates{5, 0, 0}));
  const Piece copy(four);
  EXPECT_EQ(compare_pieces(copy, four), 0);
}

TEST(Piece, ExtremeCoordinatesSaturateInsteadOfOverflowing) {
  Piece piece{TextSpan("{-2147483648.-2147483648.-2147483648, 2147483647.2147483647.2147483647}")};
  for (int i = 0; i < 4; ++i) {
    piece.rotate_x();
    piece.rotate_y();
    piece.rotate_z();
    piece.mirror_x();
    piece.translate(INT_MAX, INT_MIN, INT_MAX);
  }
  // Before the last translate the piece is normalized, with 0 and INT_MAX as its y values. Adding
  // INT_MIN gives INT_MIN and -1 without saturating. On x and z, adding INT_MAX to values of 0 or
  // more gives INT_MAX for both cubes.
  EXPECT_EQ(cubes_of(piece),
            (CubeList{{INT32_MAX, INT32_MIN, INT32_MAX}, {INT32_MAX, -1, INT32_MAX}}));
  int32_t b[6];
  piece.bounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(std::vector<int32_t>(b, b + 6),
            (std::vector<int32_t>{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, -1, INT32_MAX}));
}

}  // namespace
