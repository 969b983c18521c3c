// The masked lists and the pocket lists of the general engine's tables against a plain test of
// every searched placement, on random boards; the rings of the placements of flat boxes against a
// plain flood fill.

#include "solver/puzzle_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pieces/piece_set.h"
#include "puzzle_support.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

using Placements = std::vector<std::pair<int32_t, Cells>>;

// The placements of the list that its masks say fit, reading the rows as the tables lay them out.
Placements masked_fits(const PuzzleTables<Cells>& t, const MaskedList& list, Cells occupied,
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
      const FilledPiece<Cells>& f = t.listed[list.first + j];
      found.emplace_back(f.kind, f.cells);
    }
  std::sort(found.begin(), found.end());
  return found;
}

// The placements of a pocket list that fit and are of a kind left, read one by one.
Placements pocket_fits(const PuzzleTables<Cells>& t, std::size_t row, Cells occupied,
                       Cells used_kinds) {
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
Cells step_to(const PuzzleTables<Cells>& t, Cells cell, int32_t direction) {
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
Placements plain_fits(const PuzzleTables<Cells>& t, Cells occupied, Cells used_kinds, Keep keep) {
  Placements found;
  for (int32_t k = 0; k < t.kind_total; ++k) {
    if ((used_kinds >> k & 1) != 0) continue;
    const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
    for (int32_t bit = 0; bit < 64; ++bit)
      for (const PuzzleFit<Cells>* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f)
        if ((f->cells & occupied) == 0 && keep(f->cells)) found.emplace_back(k, f->cells);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void expect_exact_masks(const Puzzle& puzzle, uint32_t seed) {
  const auto tables = make_puzzle_tables(puzzle);
  const PuzzleTables<Cells>& t = *tables;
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
    expect_exact_masks(make_puzzle(c.pieces, c.cells, c.mirror, c.planar), seed++);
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

// Whether the cells of `set` are all in one face-connected part of `empty`, by a plain flood fill.
bool joined_in(const PuzzleTables<Cells>& t, Cells set, Cells empty) {
  if (set == 0) return true;
  Cells part = set & (~set + 1);
  for (Cells grown = part; (grown = (part | neighbour_cells(t, part)) & empty) != part;)
    part = grown;
  return (set & ~part) == 0;
}

// The empty cells of a ring that its masks say are followed by a cell that is not empty, each
// step checked to lead to a face neighbour.
Cells ring_ends(const PuzzleTables<Cells>& t, const PlacementRing<Cells>& ring, Cells empty) {
  const int32_t steps[4] = {1, -1, t.step_y, -t.step_y};
  Cells ends = ring.ends & empty;
  for (int32_t d = 0; d < 4; ++d)
    for (Cells c = ring.onward[d]; c != 0; c &= c - 1) {
      const int32_t bit = std::countr_zero(c);
      const int32_t next = bit + steps[d];
      EXPECT_TRUE(next >= 0 && next < 64 && (neighbour_cells(t, Cells{1} << bit) >> next & 1) != 0)
          << "a step of the ring from bit " << bit << " to no face neighbour";
      if (next < 0 || next >= 64) continue;
      if ((empty >> bit & 1) != 0 && (empty >> next & 1) == 0) ends |= Cells{1} << bit;
    }
  return ends;
}

// Every placement's ring holds its face neighbours, and wherever at most one of its empty cells
// is followed by one that is not, the empty neighbours are one part of the empty cells.
void expect_sound_rings(const Puzzle& puzzle, uint32_t seed) {
  const auto tables = make_puzzle_tables(puzzle, TablesFor::counting);
  const PuzzleTables<Cells>& t = *tables;
  ASSERT_EQ(t.listed_ring.size(), t.listed.size());
  std::mt19937_64 random(seed);
  int32_t joined = 0;
  for (int32_t round = 0; round < 30; ++round) {
    Cells occupied = t.wall | (random() & random());
    if (round % 3 == 0) occupied |= random();
    for (std::size_t j = 0; j < t.listed.size(); ++j) {
      const Cells cells = t.listed[j].cells;
      const PlacementRing<Cells>& ring = t.listed_ring[j];
      const Cells next_to = t.listed_near[j];
      const Cells on_ring =
          ring.onward[0] | ring.onward[1] | ring.onward[2] | ring.onward[3] | ring.ends;
      ASSERT_EQ(next_to & ~on_ring, 0u) << "a face neighbour off the ring of placement " << j;
      if ((cells & occupied) != 0) continue;
      const Cells empty = ~(occupied | cells);
      const Cells ends = ring_ends(t, ring, empty);
      if ((ends & (ends - 1)) != 0) continue;
      ++joined;
      ASSERT_TRUE(joined_in(t, next_to & empty, empty))
          << "placement " << j << " split its empty neighbours, round " << round;
    }
  }
  EXPECT_GT(joined, 0);
}

TEST(PuzzleTables, RingsJoinOnlyNeighboursThatAreJoined) {
  struct Case {
    const char* name;
    std::string pieces;
    std::vector<Cube> cells;
  };
  const Cube hole(1, 1, 0);
  const std::vector<Case> cases = {
      {"pentominoes 6x10x1", puzzle_file("pentominoes.txt"), box_of(6, 10, 1)},
      {"pentominoes 5x12x1", puzzle_file("pentominoes.txt"), box_of(5, 12, 1)},
      {"pentominoes 3x20x1", puzzle_file("pentominoes.txt"), box_of(3, 20, 1)},
      // The cell inside the ring piece is a face neighbour that its outline misses.
      {"a piece round a hole",
       "{{1.1.1, 2.1.1, 3.1.1, 1.2.1, 3.2.1, 1.3.1, 2.3.1, 3.3.1}, {1.1.1, 2.1.1, 3.1.1},"
       " {1.1.1, 2.1.1}, {1.1.1, 1.2.1}}",
       box_of(3, 5, 1)},
      // A hole in the shape: walls inside the box, where the ring's walk breaks.
      {"a shape round a hole", "{{1.1.1, 2.1.1, 1.2.1}, {1.1.1, 2.1.1}, {1.1.1, 2.1.1, 1.2.1}}",
       [&] {
         std::vector<Cube> cells;
         for (const Cube& c : box_of(3, 3, 1))
           if (!(c.x == hole.x && c.y == hole.y)) cells.push_back(c);
         return cells;
       }()},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_sound_rings(make_puzzle(c.pieces, c.cells), seed++);
  }
}

TEST(PuzzleTables, RingsJoinOnTheBareBoxUnlessThePieceCutsIt) {
  // In the bare 5 x 12 box a piece off the sides has every cell of its ring empty, so no end; a
  // piece that cuts the box in two (the I pentomino across it) has two or more.
  const auto tables =
      make_puzzle_tables(make_puzzle(puzzle_file("pentominoes.txt"), box_of(5, 12, 1)));
  const PuzzleTables<Cells>& t = *tables;
  ASSERT_EQ(t.listed_ring.size(), t.listed.size());
  int32_t inside = 0;
  int32_t across = 0;
  for (std::size_t j = 0; j < t.listed.size(); ++j) {
    const Cells cells = t.listed[j].cells;
    const Cells empty = ~(t.wall | cells);
    const Cells ends = ring_ends(t, t.listed_ring[j], empty);
    const Cells next_to = t.listed_near[j];
    const bool touches_side =
        (cells & (~t.not_first_x | ~t.not_last_x | ~t.not_first_y | ~t.not_last_y) & ~t.wall) != 0;
    if (!touches_side) {
      ++inside;
      EXPECT_EQ(ends, 0u) << "placement " << j;
    } else if (!joined_in(t, next_to & empty, empty)) {
      ++across;
      EXPECT_GT(std::popcount(ends), 1) << "placement " << j;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(across, 0);
}

}  // namespace

namespace {

// The letters of P's searched placements: its orientations that no rotation of the shape carries
// onto an earlier one, lettered from "a" up without a gap. In the built-in box P is the third
// piece, whose 24 orientations the box's three half-turns carry four by four onto each other: its
// letters are those of the six left, a to f (of which not all fit the box).
TEST(PuzzleTables, PIsLetteredByTheOrientationsItIsPlacedIn) {
  const auto t = make_puzzle_tables(make_puzzle(PIECE_SET_TEXT, box_of(3, 4, 5)));
  ASSERT_EQ(t->chosen, 2);
  std::vector<int32_t> letters;
  for (int32_t bit = 0; bit < 64; ++bit)
    for (const PuzzleFit<Cells>* f = t->fits_begin(bit, t->chosen);
         f != t->fits_end(bit, t->chosen); ++f)
      letters.push_back(f->orientation);
  ASSERT_FALSE(letters.empty());
  EXPECT_EQ(*std::min_element(letters.begin(), letters.end()), 0);
  EXPECT_LT(*std::max_element(letters.begin(), letters.end()), 6);
}

}  // namespace
