// The switches of the count's techniques: each takes its technique out of the tables, and with
// any of them off the count, the parts and the lists are what they are with all of them on.

#include "solver/techniques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kept_listing.h"
#include "puzzle_support.h"
#include "sanitized.h"
#include "solver/count_order.h"
#include "solver/count_state.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

// Every technique on but this one.
Techniques without(const Technique& technique) {
  Techniques techniques;
  techniques.*technique.on = false;
  return techniques;
}

// A puzzle on which the count applies every technique that its shape allows.
Puzzle published(const char* file, int32_t x, int32_t y, int32_t z, bool mirror = false) {
  std::vector<Cube> cells = box_of(x, y, z);
  turn_for_count(cells);
  return make_puzzle(puzzle_file(file), cells, mirror);
}

// What a switch leaves out of the tables (or the memo) that the same puzzle has with it on.
TEST(Techniques, EachSwitchTakesItsTechniqueOut) {
  const Puzzle flat = published("pentominoes.txt", 6, 10, 1);
  const Puzzle thick = published("pentominoes.txt", 2, 5, 6);
  const struct {
    const char* name;
    const Puzzle& puzzle;
    std::function<bool(const PuzzleTables<Cells>&)> in_force;
  } cases[] = {
      {"orbits", thick, [](const PuzzleTables<Cells>& t) { return t.chosen >= 0; }},
      {"lead", thick, [](const PuzzleTables<Cells>& t) { return !t.constrained.empty(); }},
      {"region_cuts", flat,
       [](const PuzzleTables<Cells>& t) { return t.cut_isolated && t.cut_regions; }},
      {"pocket_choice", thick,
       [](const PuzzleTables<Cells>& t) { return !t.pocket_first.empty(); }},
      {"dead_end_choice", flat, [](const PuzzleTables<Cells>& t) { return t.dead_end_choice; }},
      {"last_two", flat,
       [](const PuzzleTables<Cells>& t) { return make_counter(t).last_two_depth >= 0; }},
      {"memo", flat,
       [](const PuzzleTables<Cells>& t) { return !make_count_memo(t).slots.empty(); }},
      {"masked_lists", flat,
       [](const PuzzleTables<Cells>& t) {
         return !t.probes.empty() && make_counter(t).form != CountForm::unmasked;
       }},
  };
  ASSERT_EQ(std::size(cases), TECHNIQUES.size());
  for (std::size_t k = 0; k < TECHNIQUES.size(); ++k) {
    const Technique& technique = TECHNIQUES[k];
    SCOPED_TRACE(technique.name);
    ASSERT_EQ(std::string(cases[k].name), technique.name);
    EXPECT_TRUE(cases[k].in_force(*make_count_tables(cases[k].puzzle)));
    EXPECT_FALSE(cases[k].in_force(*make_count_tables(cases[k].puzzle, without(technique))));
    EXPECT_FALSE(cases[k].in_force(*make_count_tables(cases[k].puzzle, PLAIN_TECHNIQUES)));
  }
}

// The set of switches of the bits: technique k on where bit k is set.
Techniques techniques_of(uint32_t bits) {
  Techniques techniques;
  for (std::size_t k = 0; k < TECHNIQUES.size(); ++k)
    techniques.*TECHNIQUES[k].on = (bits >> k & 1) != 0;
  return techniques;
}

std::string names(const Techniques& techniques) {
  std::string on;
  for (const Technique& technique : TECHNIQUES)
    if (techniques.*technique.on) on += std::string(on.empty() ? "" : " ") + technique.name;
  return on.empty() ? "none" : on;
}

// The count with the techniques, whole and in parts with a memo kept from part to part, as the
// count's threads keep theirs.
void expect_count(const Puzzle& puzzle, const Techniques& techniques, SolutionCount expected) {
  const auto tables = make_count_tables(puzzle, techniques);
  EXPECT_EQ(count_puzzle_solutions(*tables, -1), expected);
  PuzzleCountMemo<Cells> memo = make_count_memo(*tables);
  const PuzzleCountParts<Cells> parts = split_puzzle_count(*tables, 16, 100000);
  SolutionCount sum = 0;
  for (std::size_t k = 0; k < parts.ends.size(); ++k)
    sum += count_puzzle_part(*tables, parts, k, &memo);
  EXPECT_EQ(sum, expected) << parts.ends.size() << " parts";
}

// The sorted listing, which finds its solutions with the count's techniques, against the ordered
// search's list with every technique on.
void expect_listing(const Puzzle& puzzle, const Techniques& techniques) {
  const auto all_on = make_list_tables(puzzle);
  KeptListing<Cells> ordered{all_on->piece_count, {}, {}};
  list_puzzle_solutions(*all_on, -1, keep_listed<Cells>, &ordered);
  const auto tables = make_list_tables(puzzle, techniques);
  KeptListing<Cells> sorted{tables->piece_count, {}, {}};
  sorted_list_puzzle_solutions(*tables, -1, keep_listed<Cells>, &sorted);
  EXPECT_EQ(sorted.placements, ordered.placements);
  EXPECT_EQ(sorted.cells, ordered.cells);
}

// Random puzzles of every family random_wide_puzzle makes, each counted with two random sets of
// techniques, whole and in parts with a memo, and listed with one, against the count with every
// technique off; that count against the plain count of every filling where the plain count is
// quick (it tells identical pieces apart).
TEST(Techniques, RandomSetsCountAsAllOffAndAsThePlainCount) {
  std::mt19937 random(27);
  const int32_t rounds = SANITIZED ? 100 : 400;
  for (int32_t round = 0; round < rounds; ++round) {
    const RandomPuzzle p =
        random_wide_puzzle([&random] { return static_cast<uint32_t>(random()); });
    const Puzzle puzzle = make_puzzle(p.pieces, p.cells, p.mirror);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << p.pieces << " in "
                                    << p.cells.size() << " cells" << (p.mirror ? ", mirror" : ""));
    const SolutionCount plain =
        count_puzzle_solutions(*make_count_tables(puzzle, PLAIN_TECHNIQUES), -1);
    if (list_length(puzzle.pieces.get()) <= 6 && p.cells.size() <= 20) {
      EXPECT_EQ(plain_count(puzzle).classes.size(), plain);
    }
    for (int32_t set = 0; set < 2; ++set) {
      const Techniques techniques = techniques_of(static_cast<uint32_t>(random()));
      SCOPED_TRACE(names(techniques));
      expect_count(puzzle, techniques, plain);
      // Lists of a few thousand solutions at most: a list costs what a count does, twice.
      if (set == 0 && plain <= 5000) expect_listing(puzzle, techniques);
    }
    if (HasFailure()) break;
  }
}

// The puzzles of faults once found, each counted with every technique on, with each alone off and
// with all off, whole and in parts (one thread's memo, and three threads' taking the parts in
// turn).
TEST(Techniques, CountTheStoredRegressions) {
  const struct {
    const char* file;
    int32_t x, y, z;
    bool mirror;
    SolutionCount count;
  } cases[] = {{"memo_repeated_kinds.txt", 3, 8, 1, false, 2156},
               {"mirror_unequal_counts.txt", 3, 3, 3, true, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<Cube> cells = box_of(c.x, c.y, c.z);
    for (const bool turned : {false, true}) {
      if (turned && !turn_for_count(cells)) continue;
      const Puzzle puzzle = make_puzzle(regression_file(c.file), cells, c.mirror);
      std::vector<Techniques> sets{Techniques{}, PLAIN_TECHNIQUES};
      std::transform(TECHNIQUES.begin(), TECHNIQUES.end(), std::back_inserter(sets), without);
      for (const Techniques& techniques : sets) {
        SCOPED_TRACE(names(techniques));
        expect_count(puzzle, techniques, c.count);
        const auto tables = make_count_tables(puzzle, techniques);
        std::vector<PuzzleCountMemo<Cells>> memos(3, make_count_memo(*tables));
        const PuzzleCountParts<Cells> parts = split_puzzle_count(*tables, 64, 100000);
        SolutionCount sum = 0;
        for (std::size_t k = 0; k < parts.ends.size(); ++k)
          sum += count_puzzle_part(*tables, parts, k, &memos[k % memos.size()]);
        EXPECT_EQ(sum, c.count) << "three threads";
      }
    }
  }
}

}  // namespace
