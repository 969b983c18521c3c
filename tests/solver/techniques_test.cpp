// The switches of the count's techniques: each takes its technique out of the tables, and with
// any of them off the count, the parts and the lists are what they are with all of them on.

#include "solver/techniques.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "puzzle_support.h"
#include "solver/count_order.h"
#include "solver/puzzle_search.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

// Every technique with only its switch off.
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
      {"region_cuts", flat, [](const PuzzleTables<Cells>& t) { return t.cut_isolated && t.cut_regions; }},
      {"pocket_choice", thick, [](const PuzzleTables<Cells>& t) { return !t.pocket_first.empty(); }},
      {"dead_end_choice", flat, [](const PuzzleTables<Cells>& t) { return t.dead_end_choice; }},
      {"last_two", flat, [](const PuzzleTables<Cells>& t) { return t.techniques.last_two; }},
      {"memo", flat, [](const PuzzleTables<Cells>& t) { return !make_count_memo(t).slots.empty(); }},
      {"masked_lists", flat, [](const PuzzleTables<Cells>& t) { return !t.probes.empty(); }},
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

}  // namespace
