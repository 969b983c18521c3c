#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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
  // max(100000, 4 split). The tables are of the narrowest set of cells that holds the shape
  // (solver/board.h).
  CountParts(const Puzzle& puzzle, std::size_t split);

  std::size_t size() const {
    return std::visit([](const auto& engine) { return engine.parts.ends.size(); }, engine_);
  }
  // The fingerprint, 16 hexadecimal digits.
  const std::string& fingerprint() const { return fingerprint_; }

  // What one counting thread keeps from part to part; made before the thread starts.
  using Memo = std::variant<PuzzleCountMemo<uint64_t>, PuzzleCountMemo<Cells128>,
                            PuzzleCountMemo<WideCells<3>>, PuzzleCountMemo<WideCells<4>>>;
  Memo make_memo() const {
    return std::visit([](const auto& engine) -> Memo { return make_count_memo(*engine.tables); },
                      engine_);
  }
  // The classes counted below part k (< size()); allocates nothing.
  SolutionCount count(std::size_t k, Memo& memo) const {
    return std::visit(
        [k, &memo](const auto& engine) {
          using Tables = typename std::decay_t<decltype(*engine.tables)>;
          using Own = decltype(make_count_memo(std::declval<Tables>()));
          return count_puzzle_part(*engine.tables, engine.parts, k, &std::get<Own>(memo));
        },
        engine_);
  }
  // How many times a worker's usual stack a counting thread needs.
  std::size_t stack_times() const {
    return std::visit(
        [](const auto& engine) {
          return search_stack_times<decltype(engine.parts.paths.front().cells)>();
        },
        engine_);
  }

 private:
  template <typename Cells>
  struct Engine {
    std::unique_ptr<const PuzzleTables<Cells>> tables;
    PuzzleCountParts<Cells> parts;
  };
  std::variant<Engine<uint64_t>, Engine<Cells128>, Engine<WideCells<3>>, Engine<WideCells<4>>>
      engine_;
  std::string fingerprint_;
};
