// The masked lists of the general engine's tables against a plain test of every searched
// placement, on random boards.

#include "solver/puzzle_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "puzzle_support.h"

namespace {

using Placements = std::vector<std::pair<int32_t, Cells>>;

// The placements of the list that its masks say fit, reading the rows as the tables lay them out.
Placements masked_fits(const PuzzleTables& t, const MaskedList& list, Cells occupied,
                       Cells used_kinds) {
  const Cells read[PROBE_SOURCES] = {occupied, used_kinds, 0};
  const uint32_t words = list.words();
  std::vector<uint64_t> fits(words, ~uint64_t{0});
  for (uint32_t k = 0; k < list.probes; ++k) {
    const Probe& p = t.probes[list.first_probe + k];
    const std::size_t pattern = read[p.source] >> p.shift & (PROBE_PATTERNS - 1);
    for (uint32_t w = 0; w < words; ++w) fits[w] &= t.fit_masks[p.masks + pattern * words + w];
  }
  Placements found;
  for (uint32_t j = 0; j < words * 64; ++j)
    if ((fits[j / 64] >> (j % 64) & 1) != 0) {
      EXPECT_LT(j, list.size) << "a bit beyond the list";
      if (j >= list.size) break;
      const FilledPiece& f = t.listed[list.first + j];
      found.emplace_back(f.kind, f.cells);
    }
  std::sort(found.begin(), found.end());
  return found;
}

// Every searched placement of a kind left that fits and passes `keep`.
template <typename Keep>
Placements plain_fits(const PuzzleTables& t, Cells occupied, Cells used_kinds, Keep keep) {
  Placements found;
  for (int32_t k = 0; k < t.kind_total; ++k) {
    if ((used_kinds >> k & 1) != 0) continue;
    const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
    for (int32_t bit = 0; bit < 64; ++bit)
      for (const PuzzleFit* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f)
        if ((f->cells & occupied) == 0 && keep(f->cells)) found.emplace_back(k, f->cells);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void expect_exact_masks(const Puzzle& puzzle, uint32_t seed) {
  const auto tables = make_puzzle_tables(puzzle);
  const PuzzleTables& t = *tables;
  std::mt19937_64 random(seed);
  for (int32_t round = 0; round < 40; ++round) {
    // Boards from nearly empty to nearly full, some of the kinds used up.
    const int32_t density = round % 4;
    Cells occupied = t.wall;
    for (int32_t j = 0; j <= density; ++j) occupied |= random();
    if (density == 0) occupied = t.wall | (random() & random() & random());
    const Cells used_kinds = random() & random();
    for (int32_t b = 0; b < 64; ++b) {
      const Cells cell = Cells{1} << b;
      if ((t.wall & cell) != 0) continue;
      // The first empty cell: every cell below it covered.
      const Cells at_anchor = (occupied | (cell - 1)) & ~cell;
      EXPECT_EQ(
          masked_fits(t, t.anchor_lists[static_cast<std::size_t>(b)], at_anchor, used_kinds),
          plain_fits(t, at_anchor, used_kinds, [b](Cells c) { return std::countr_zero(c) == b; }))
          << "anchor " << b << ", round " << round;
      // A cell whose only empty neighbour is n.
      const Cells near = neighbour_cells(t, cell);
      for (Cells rest = t.box_layout ? near : 0; rest != 0; rest &= rest - 1) {
        const Cells n = rest & (~rest + 1);
        const Cells dead_end = (occupied | near) & ~(cell | n);
        EXPECT_EQ(masked_fits(t,
                              t.pair_lists[static_cast<std::size_t>(b) * 64 +
                                           static_cast<std::size_t>(std::countr_zero(n))],
                              dead_end, used_kinds),
                  plain_fits(t, dead_end, used_kinds, [cell](Cells c) { return (c & cell) != 0; }))
            << "pair " << b << " " << std::countr_zero(n) << ", round " << round;
      }
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(PuzzleTables, MasksGiveExactlyThePlacementsThatFit) {
  uint32_t seed = 1;
  for (const PuzzleCase& c : fixed_puzzles()) {
    SCOPED_TRACE(c.name);
    expect_exact_masks(make_puzzle(c.pieces, c.cells, c.mirror), seed++);
  }
  struct File {
    const char* name;
    int32_t x, y, z;
  };
  // Lists of one word and of several, probes of the occupancy on both sides of a cell.
  for (const File& f : {File{"pentominoes.txt", 6, 10, 1}, File{"pentominoes.txt", 2, 5, 6},
                        File{"soma.txt", 3, 3, 3}, File{"cube13.txt", 4, 4, 4}}) {
    SCOPED_TRACE(f.name + std::string(" ") + std::to_string(f.x) + "x" + std::to_string(f.y) + "x" +
                 std::to_string(f.z));
    expect_exact_masks(make_puzzle(puzzle_file(f.name), box_of(f.x, f.y, f.z)), seed++);
  }
}

}  // namespace
