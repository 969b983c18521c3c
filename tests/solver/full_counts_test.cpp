// The full puzzle, per first piece, by the packing search in the form this CPU runs: the counts
// of the ordered search (the parallel workers' counts, which add up to 409963).

#include <gtest/gtest.h>

#include "solver/packing_search.h"
#include "solver_support.h"

namespace {

TEST(PackingSearchFull, CountsEveryFirstPieceAsTheOrderedSearch) {
  const uint64_t expected[PIECE_COUNT] = {43269, 31028, 51728, 55642, 24045, 35941,
                                          37761, 31756, 21084, 17100, 0,     60609};
  const auto prepared = prepared_builtin_table();
  const auto tables = make_packing_tables(prepared.get());
  uint64_t sum = 0;
  for (int32_t first = 0; first < PIECE_COUNT; ++first) {
    SCOPED_TRACE(testing::Message() << "first piece " << first);
    const uint64_t count = count_packings_first(*tables, first);
    EXPECT_EQ(count, expected[first]);
    sum += count;
  }
  EXPECT_EQ(sum, 409963u);
}

}  // namespace
