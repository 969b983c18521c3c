#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pieces/puzzle.h"
#include "solver/puzzle_search.h"

// A puzzle's count without lines, cut into numbered parts that may be counted one by one, in any
// order, on any thread of any process: the parts of the general engine's counting search
// (split_puzzle_count), whatever the puzzle, the built-in one included. Every process that makes
// them from the same puzzle and split gets the same parts under the same numbers, and the same
// fingerprint, so that parts counted apart add up to the count.
//
// The fingerprint names the count: a hash of the pieces, the cells, the mirror rule, the split,
// the program's version and every part's path. Counts of parts are added only under one
// fingerprint.

// The split of a count whose parts are spread (-split N): at least this many parts, where the
// tree has them, unless more are asked for; and the most a split may ask for.
constexpr std::size_t DEFAULT_SPLIT = 4096;
constexpr std::size_t SPLIT_MOST = 10'000'000;

class CountParts {
 public:
  // The tables of the count (the shape turned into the count's order) and its parts: as many
  // levels below the roots as give at least `split` parts, while a level more stays within
  // max(100000, 4 split).
  CountParts(const Puzzle& puzzle, std::size_t split);

  std::size_t size() const { return parts_.ends.size(); }
  // The fingerprint, 16 hexadecimal digits.
  const std::string& fingerprint() const { return fingerprint_; }

  // What one counting thread keeps from part to part; made before the thread starts.
  PuzzleCountMemo make_memo() const { return make_count_memo(*tables_); }
  // The classes counted below part k (< size()); allocates nothing.
  SolutionCount count(std::size_t k, PuzzleCountMemo& memo) const {
    return count_puzzle_part(*tables_, parts_, k, &memo);
  }

 private:
  std::unique_ptr<const PuzzleTables> tables_;
  PuzzleCountParts parts_;
  std::string fingerprint_;
};
