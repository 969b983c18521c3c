// The sorted listing of any puzzle against the ordered search, its oracle: the same solutions,
// placements and cells in the same order, whole, per first piece, in parts (each counted too),
// and with a key buffer too small for a part.

#include "solver/puzzle_sorted_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "puzzle_support.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

struct Solution {
  std::vector<Placement> placements;
  std::vector<Cells> cells;
  bool operator==(const Solution&) const = default;
};

struct Listing {
  int32_t pieces;
  std::vector<Solution> solutions;
};

void keep(const Placement* placements, const Cells* cells, void* context) {
  auto& listing = *static_cast<Listing*>(context);
  listing.solutions.push_back(
      {{placements, placements + listing.pieces}, {cells, cells + listing.pieces}});
}

std::vector<Solution> ordered(const PuzzleTables<Cells>& tables, int32_t first_piece) {
  Listing listing{tables.piece_count, {}};
  list_puzzle_solutions(tables, first_piece, keep, &listing);
  return listing.solutions;
}

std::vector<Solution> sorted(const PuzzleTables<Cells>& tables, int32_t first_piece,
                             std::size_t capacity) {
  Listing listing{tables.piece_count, {}};
  sorted_list_puzzle_solutions(tables, first_piece, keep, &listing, capacity);
  return listing.solutions;
}

// Every listing of the sorted search against the ordered search's.
void expect_same_listing(const Puzzle& puzzle) {
  const auto tables = make_puzzle_tables(puzzle);
  const std::vector<Solution> oracle = ordered(*tables, -1);
  // A buffer of one key splits every part with two solutions or more down to single ones.
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(testing::Message() << "capacity " << capacity);
    EXPECT_EQ(sorted(*tables, -1, capacity), oracle);
    for (const int32_t first : first_cell_pieces(*tables))
      EXPECT_EQ(sorted(*tables, first, capacity), ordered(*tables, first)) << "first " << first;
  }

  // The parts of a parallel listing, taken in order, list everything in order, and each
  // worker's parts lie together; the count of a part is the number of solutions it lists.
  for (const uint64_t share : {uint64_t{0}, uint64_t{4}, uint64_t{1000}}) {
    SCOPED_TRACE(testing::Message() << "share " << share);
    const PuzzleListParts parts = split_puzzle_listing(*tables, share);
    const auto buffer = make_puzzle_key_buffer(*tables, 2);
    Listing listing{tables->piece_count, {}};
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) {
        EXPECT_LE(parts.worker[k - 1], parts.worker[k]);
      }
      const std::size_t begin = k == 0 ? 0 : parts.ends[k - 1];
      EXPECT_EQ(parts.prefixes[begin].piece, parts.worker[k]);
      const std::size_t listed = listing.solutions.size();
      sorted_list_puzzle_part(*tables, parts, k, keep, &listing, *buffer);
      EXPECT_EQ(count_puzzle_listing_part(*tables, parts, k), listing.solutions.size() - listed)
          << "part " << k;
    }
    EXPECT_EQ(listing.solutions, oracle);
  }
}

TEST(PuzzleSortedSearch, ListsAsTheOrderedSearchOnTheFixedPuzzles) {
  for (const PuzzleCase& c : fixed_puzzles()) {
    SCOPED_TRACE(c.name);
    expect_same_listing(make_puzzle(c.pieces, c.cells, c.mirror, c.planar));
  }
}

// Small solid puzzles, and flat boxes of 20 to 30 cells whose pieces keep their plane (mirror
// pairs and repeated pieces among them).
TEST(PuzzleSortedSearch, ListsAsTheOrderedSearchOnRandomPuzzles) {
  const struct {
    uint32_t seed;
    bool planar;
    int32_t rounds;
  } runs[] = {{61, false, 300}, {82, true, 100}};
  for (const auto& run : runs) {
    std::mt19937 random(run.seed);
    const auto draw = [&random] { return static_cast<uint32_t>(random()); };
    for (int32_t round = 0; round < run.rounds; ++round) {
      std::vector<Cube> cells;
      const std::string pieces =
          run.planar ? random_flat_puzzle(draw, cells) : random_puzzle(draw, cells);
      const bool mirror = random() % 2 == 0;
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ": " << pieces << (mirror ? " mirror" : "")
                   << (run.planar ? " planar" : ""));
      expect_same_listing(make_puzzle(pieces, cells, mirror, run.planar));
      if (HasFailure()) return;
    }
  }
}

// Larger listings, whose parts hold hundreds of solutions: the pentomino rectangle (whose first
// cell a dozen pieces can cover) and the solid pentominoes with mirror images.
TEST(PuzzleSortedSearch, ListsAsTheOrderedSearchOnPublishedPuzzles) {
  const struct {
    int32_t x, y, z;
    bool mirror;
  } boxes[] = {{6, 10, 1, false}, {2, 3, 10, true}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x << "x" << b.y << "x" << b.z);
    const auto tables = make_puzzle_tables(
        make_puzzle(puzzle_file("pentominoes.txt"), box_of(b.x, b.y, b.z), b.mirror));
    const std::vector<Solution> oracle = ordered(*tables, -1);
    EXPECT_EQ(sorted(*tables, -1, 0), oracle);
    EXPECT_EQ(sorted(*tables, -1, 16), oracle);
  }
}

}  // namespace
