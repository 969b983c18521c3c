// The parts of a count: counted apart, in any order, they add up to the count; the fingerprint
// tells counts apart.

#include "cluster/count_parts.h"

#include <gtest/gtest.h>

#include "cluster/count_text.h"
#include "puzzle_support.h"

namespace {

// The sum in decimal.
std::string sum_of_parts(const CountParts& parts) {
  CountParts::Memo memo = parts.make_memo();
  SolutionCount sum = 0;
  // Backwards, one memo for all: the order of the parts changes nothing.
  for (std::size_t k = parts.size(); k-- > 0;) sum += parts.count(k, memo);
  return count_text(sum);
}

TEST(CountParts, AddUpToThePlainCount) {
  for (const PuzzleCase& c : fixed_puzzles()) {
    const Puzzle puzzle = make_puzzle(c.pieces, c.cells, c.mirror);
    const uint64_t classes = plain_count(puzzle).classes.size();
    for (const std::size_t split : {std::size_t{1}, std::size_t{64}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", split " << split);
      EXPECT_EQ(sum_of_parts(CountParts(puzzle, split)), std::to_string(classes));
    }
  }
}

TEST(CountParts, FingerprintNamesTheCount) {
  const std::string soma = puzzle_file("soma.txt");
  const auto fingerprint = [](const Puzzle& puzzle, std::size_t split) {
    return CountParts(puzzle, split).fingerprint();
  };
  const std::string plain = fingerprint(make_puzzle(soma, box_of(3, 3, 3)), 64);
  EXPECT_EQ(plain.size(), 16U);
  EXPECT_EQ(fingerprint(make_puzzle(soma, box_of(3, 3, 3)), 64), plain);
  EXPECT_NE(fingerprint(make_puzzle(soma, box_of(3, 3, 3), true), 64), plain);
  EXPECT_NE(fingerprint(make_puzzle(soma, box_of(3, 3, 3)), 4096), plain);
  const std::string tetracubes = puzzle_file("tetracubes.txt");
  EXPECT_NE(fingerprint(make_puzzle(tetracubes, box_of(2, 4, 4)), 64),
            fingerprint(make_puzzle(tetracubes, box_of(4, 4, 2)), 64));
}

}  // namespace
