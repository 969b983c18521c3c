/*
 * Checks the step that readies an orientation table for the search: it shifts orientations so that
 * their first cube lies at the origin, and cuts the list of one piece unlike its mirror image from
 * 24 entries to 6. The tests build a table from text, prepare a copy and compare that entry by
 * entry with the table it came from. A set without such a piece keeps its list lengths. Holders
 * own both tables, so either one can be freed first.
 */
#include "prepare.h"

#include <gtest/gtest.h>

#include <numeric>

#include "oracle_support.h"

namespace {

OrientationTableHolder table_of(const char* text) {
  const PieceListHolder pieces(parse_piece_list(text));
  return OrientationTableHolder(make_orientation_table(pieces.get()));
}

// Unlike a normalized piece, the result may have negative coordinates: {3,0,0}, {0,1,0} becomes
// {0,0,0}, {-3,1,0}.
Piece anchored(const Piece& piece) {
  Piece copy(piece);
  const Cube first = *copy.cubes[0];
  copy.translate(-first.x, -first.y, -first.z);
  return copy;
}

TEST(PrepareOrientationTable, ReducesTheThirdPieceToSix) {
  const auto prepared = prepared_builtin_table();
  const auto lengths = lengths_of(prepared.get());
  EXPECT_EQ(lengths, (std::vector<int32_t>{12, 12, 6, 24, 24, 12, 24, 12, 12, 24, 3, 24}));
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0), 189);

  const CubeList kept[] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}},
      {{0, 0, 0}, {-3, 1, 0}, {-2, 1, 0}, {-1, 1, 0}, {0, 1, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}},
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}},
      {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 1}},
  };
  const auto table = builtin_table();
  // Positions of the six kept entries in the full list of 24. They come in pairs, each an entry at
  // a multiple of four and its next quarter turn about z, so this test depends on the generation
  // order.
  const int32_t generated_at[] = {0, 1, 4, 5, 16, 17};
  for (int32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cubes_of(*prepared.get()[2][k]), kept[k]);
    EXPECT_EQ(compare_pieces(*prepared.get()[2][k], anchored(*table.get()[2][generated_at[k]])), 0);
  }
}

TEST(PrepareOrientationTable, AnchorsEveryOrientationAtItsFirstCube) {
  const auto prepared = prepared_builtin_table();
  EXPECT_EQ(cubes_of(*prepared.get()[5][0]),
            (CubeList{{0, 0, 0}, {0, 1, 0}, {-1, 2, 0}, {0, 2, 0}, {1, 2, 0}}));
  const auto table = builtin_table();
  for (int32_t i = 0; i < 12; ++i)
    for (int32_t j = 0; prepared.get()[i][j] != nullptr; ++j) {
      const CubeList cubes = cubes_of(*prepared.get()[i][j]);
      EXPECT_EQ(cubes[0], (Coordinates{0, 0, 0}));
      // Cubes are sorted by z first, so none can lie below the anchor, while x and y may turn
      // negative.
      for (std::size_t k = 1; k < cubes.size(); ++k) EXPECT_GE(cubes[k][2], 0);
      // Piece 2 is the reduced one, so its index j no longer names the same orientation in both
      // tables.
      if (i != 2) {
        EXPECT_EQ(compare_pieces(*prepared.get()[i][j], anchored(*table.get()[i][j])), 0);
      }
    }
}

TEST(PrepareOrientationTable, PrefersAPieceWhoseMirrorImageIsNotAmongItsOrientations) {
  // The first piece has its mirror image among its 24 orientations, the second has not.
  const auto table =
      table_of("{{1.1.1, 2.1.1, 2.2.1, 2.3.1, 2.4.1}, {1.1.1, 2.1.1, 3.1.1, 3.2.1, 3.2.2}}");
  ASSERT_EQ(lengths_of(table.get()), (std::vector<int32_t>{24, 24}));
  const OrientationTableHolder prepared(prepare_orientation_table(table.get()));
  // Both lists start at 24, so length cannot decide which is cut; the second is, though it comes
  // later.
  EXPECT_EQ(lengths_of(prepared.get()), (std::vector<int32_t>{24, 6}));
}

TEST(PrepareOrientationTable, LeavesASetWithoutAnAsymmetricPieceUnreduced) {
  const auto table =
      table_of("{{1.1.1, 2.1.1, 1.1.2, 1.1.3, 2.1.3}, {2.1.1, 1.2.1, 2.2.1, 3.2.1, 2.3.1}, {}}");
  const OrientationTableHolder prepared(prepare_orientation_table(table.get()));
  EXPECT_EQ(lengths_of(prepared.get()), lengths_of(table.get()));
  // An empty piece has no first cube to anchor at, yet it keeps its one orientation.
  EXPECT_EQ(prepared.get()[2][0]->count, 0);
}

TEST(PrepareOrientationTable, LeavesItsInputUntouched) {
  auto table = builtin_table();
  const auto reference = builtin_table();
  OrientationTableHolder prepared(prepare_orientation_table(table.get()));
  prepared.reset();  // freeing the copy must leave the input intact
  ASSERT_EQ(lengths_of(table.get()), lengths_of(reference.get()));
  for (int32_t i = 0; i < 12; ++i)
    for (int32_t j = 0; table.get()[i][j] != nullptr; ++j)
      EXPECT_EQ(compare_pieces(*table.get()[i][j], *reference.get()[i][j]), 0);
}

}  // namespace
