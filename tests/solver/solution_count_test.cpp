/*
 * Writes counts on both sides of the 64-bit limit to a string stream and compares the text with
 * decimal literals.
 */
#include "solver/solution_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

// Counts past 64 bits are written whole, as the smaller ones are.
TEST(SolutionCount, IsWrittenInDecimal) {
  // The 1 is widened first: shifting a 64-bit value by 64 is undefined.
  const SolutionCount two_to_64 = SolutionCount{1} << 64;
  const struct {
    SolutionCount count;
    const char* text;
  } cases[] = {
      {0, "0"},
      {409963, "409963"},
      {UINT64_MAX, "18446744073709551615"},
      {two_to_64, "18446744073709551616"},
      {two_to_64 * 1000 + 7, "18446744073709551616007"},
      {~SolutionCount{0}, "340282366920938463463374607431768211455"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new stream per case, or earlier digits would stay in the text.
    std::ostringstream out;
    write_count(out, c.count);
    EXPECT_EQ(out.str(), c.text);
  }
}

}  // namespace
