#include "solver/board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The two words of a WideCells<2> as a Cells128.
Cells128 as_integer(const WideCells<2>& c) {
  return (Cells128{c.word[1]} << 64) | c.word[0];
}

// The engine's sets of 65 to 128 cells are Cells128; WideCells<2>, whose operators are written
// out word by word, must read the same. Every operation the engine uses, on random sets with
// runs of set and clear bits across the words' boundary, and at every shift.
TEST(Board, TheIntegerOfTwoWordsAgreesWithTwoWords) {
  std::mt19937_64 random(128);
  const uint64_t edges[] = {0, 1, ~uint64_t{0}, uint64_t{1} << 63, ~uint64_t{0} << 1};
  for (int32_t round = 0; round < 400; ++round) {
    WideCells<2> wide;
    for (uint64_t& w : wide.word) w = round < 25 ? edges[round % 5] : random();
    if (round >= 25 && round < 50) wide.word[0] = edges[round % 5];
    const Cells128 c = as_integer(wide);
    SCOPED_TRACE(round);
    EXPECT_EQ(lowest_bit(c), lowest_bit(wide));
    EXPECT_EQ(lowest_clear_bit(c), lowest_clear_bit(wide));
    EXPECT_EQ(bit_count(c), bit_count(wide));
    EXPECT_EQ(c + 1, as_integer(wide + 1));
    EXPECT_EQ(c - 1, as_integer(wide - 1));
    EXPECT_EQ(c & (c - 1), as_integer(wide & (wide - 1)));
    EXPECT_EQ(c & (~c + 1), as_integer(wide & (~wide + 1)));
    for (int32_t n = 0; n < 128; ++n) {
      EXPECT_EQ(c << n, as_integer(wide << n)) << n;
      EXPECT_EQ(c >> n, as_integer(wide >> n)) << n;
      EXPECT_EQ(has_bit(c, n), has_bit(wide, n)) << n;
      EXPECT_EQ(cell_bit<Cells128>(n), as_integer(cell_bit<WideCells<2>>(n))) << n;
      if (n <= 128 - 6) {
        EXPECT_EQ(bits_at(c, n, 6), bits_at(wide, n, 6)) << n;
      }
    }
  }
}

}  // namespace
