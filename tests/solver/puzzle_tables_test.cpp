// The masked lists and the pocket lists of the general engine's tables against a plain test of
// every searched placement, on random boards.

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

// The placements of a pocket list that fit and are of a kind left, read one by one.
Placements pocket_fits(const PuzzleTables& t, std::size_t row, Cells occupied, Cells used_kinds) {
  EXPECT_EQ(t.pocket_first[row] % POCKET_LANES, 0U) << "a list off its lanes";
  Placements found;
  int32_t last_first_cube = 64;
  for (uint32_t j = t.pocket_first[row]; j < t.pocket_first[row + 1]; ++j) {
    const Cells kind = t.pocket_kinds[j];
    EXPECT_TRUE(std::has_single_bit(kind));
    if (kind != POCKET_PAD_KIND) {
      // The placements whose first cube comes last first, which the count reads soonest.
      const int32_t first_cube = std::countr_zero(t.pocket_cells[j]);
      EXPECT_LE(first_cube, last_first_cube) << "pocket list out of order";
      last_first_cube = first_cube;
    }
    if ((t.pocket_cells[j] & occupied) == 0 && (kind & ~(used_kinds | POCKET_PAD_KIND)) != 0)
      found.emplace_back(std::countr_zero(kind), t.pocket_cells[j]);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The neighbour of a cell bit in pocket direction i (+x, -x, +y, -y, +z, -z), box layout, or 0.
Cells step_to(const PuzzleTables& t, Cells cell, int32_t direction) {
  switch (direction) {
    case 0:
      return (cell & t.not_last_x) << 1;
    case 1:
      return (cell & t.not_first_x) >> 1;
    case 2:
      return (cell & t.not_last_y) << t.step_y;
    case 3:
      return (cell & t.not_first_y) >> t.step_y;
    case 4:
      return t.flat ? 0 : cell << t.step_z;
    default:
      return t.flat ? 0 : cell >> t.step_z;
  }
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
      // A cell whose only empty neighbour is n (the flat boxes, which have the pair lists).
      const Cells near = neighbour_cells(t, cell) & ~t.wall;
      for (Cells rest = t.box_layout && t.flat ? near : 0; rest != 0; rest &= rest - 1) {
        const Cells n = rest & (~rest + 1);
        const Cells dead_end = (occupied | near) & ~(cell | n);
        EXPECT_EQ(masked_fits(t,
                              t.pair_lists[static_cast<std::size_t>(b) * 64 +
                                           static_cast<std::size_t>(std::countr_zero(n))],
                              dead_end, used_kinds),
                  plain_fits(t, dead_end, used_kinds, [cell](Cells c) { return (c & cell) != 0; }))
            << "pair " << b << " " << std::countr_zero(n) << ", round " << round;
      }
      // A cell whose empty neighbours are a set of at most two of its neighbours, and no more.
      for (uint32_t directions = 0; !t.pocket_first.empty() && directions < 64; ++directions) {
        if (POCKET_SET_OF[directions] < 0) continue;
        Cells open = 0;
        bool real = true;
        for (int32_t i = 0; i < POCKET_DIRECTIONS; ++i)
          if ((directions >> i & 1) != 0) {
            const Cells n = step_to(t, cell, i) & ~t.wall;
            real = real && n != 0;
            open |= n;
          }
        const Cells pocket = (occupied | near) & ~(cell | open);
        const std::size_t row = static_cast<std::size_t>(b) * POCKET_SETS +
                                static_cast<std::size_t>(POCKET_SET_OF[directions]);
        EXPECT_EQ(
            pocket_fits(t, row, pocket, used_kinds),
            real ? plain_fits(t, pocket, used_kinds, [cell](Cells c) { return (c & cell) != 0; })
                 : Placements{})
            << "pocket " << b << " " << directions << ", round " << round;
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
