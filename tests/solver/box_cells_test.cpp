#include "solver/box_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <vector>

#include "solver/reference_search.h"
#include "solver/sorted_search.h"
#include "solver_support.h"

namespace {

void count_call(const Board&, const Placement*, void* context) {
  ++*static_cast<int*>(context);
}

// A table of twelve lists borrowed from `table`, list `replaced` swapped for `list`.
std::vector<PieceList> with_list(const OrientationTable table, int32_t replaced, PieceList list) {
  std::vector<PieceList> lists(table, table + PIECE_COUNT);
  lists[static_cast<std::size_t>(replaced)] = list;
  lists.push_back(nullptr);
  return lists;
}

// The piece sets whose packings are exact covers of the box: only those may drop a branch at an
// empty cell without an empty neighbour, and only those go to the packing search.
TEST(PackingsFillBox, OnlyTwelveFaceConnectedPiecesOfSixtyCubes) {
  const auto prepared = prepared_builtin_table();
  const int32_t n = prepared.get()[0][0]->count;
  // A bar of n - 1 cubes and one cube that touches it only at an edge.
  CubeList apart;
  for (int32_t k = 0; k + 1 < n; ++k) apart.push_back({k, 0, 0});
  apart.push_back({1, 1, 1});
  Piece disconnected = piece_of(apart);
  CubeList doubled = cubes_of(*prepared.get()[0][0]);
  doubled.back() = doubled.front();
  Piece repeated = piece_of(doubled);
  CubeList shorter = cubes_of(*prepared.get()[0][0]);
  shorter.pop_back();
  Piece short_piece = piece_of(shorter);
  Piece* disconnected_list[] = {&disconnected, nullptr};
  Piece* repeated_list[] = {&repeated, nullptr};
  Piece* mixed_list[] = {prepared.get()[0][0], &short_piece, nullptr};
  struct Case {
    const char* name;
    std::vector<PieceList> table;
    bool fills;
  };
  const Case cases[] = {
      {"the built-in set", with_list(prepared.get(), 0, prepared.get()[0]), true},
      {"a piece in two parts", with_list(prepared.get(), 0, disconnected_list), false},
      {"a piece with a cube twice", with_list(prepared.get(), 0, repeated_list), false},
      {"orientations of two sizes", with_list(prepared.get(), 0, mixed_list), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = c.table;
    EXPECT_EQ(packings_fill_box(table.data()), c.fills);
  }
  auto short_set = prepared_builtin_table();
  drop_last_cube(short_set.get()[11]);
  EXPECT_FALSE(packings_fill_box(short_set.get()));
}

// Every entry that starts below a path prefix takes the same prefixes and refuses the same:
// the replay itself, the path cells, the ordered, the sorted and the reference search.
TEST(ReplayPrefix, EverySearchRefusesTheSamePrefixes) {
  const auto prepared = prepared_builtin_table();
  FitTable fits;
  fill_fit_table(prepared.get(), fits);
  // A placement of piece 1 that overlaps the first solution's first piece on the next cell.
  Cells first_cells = 0;
  ASSERT_TRUE(placed_cells(*prepared.get()[0][0], 0, 0, 0, first_cells));
  const int32_t next = std::countr_one(WALL | first_cells);
  const Fit* overlapping = std::find_if(fits.fits_begin(next, 1), fits.fits_end(next, 1),
                                        [&](const Fit& f) { return (f.cells & first_cells) != 0; });
  ASSERT_NE(overlapping, fits.fits_end(next, 1));

  // Twelve lists of one 3 x 2 slab: ten of them fill the box with two pieces left.
  Piece slab = piece_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
  Piece* slab_list[] = {&slab, nullptr};
  std::vector<PieceList> slabs(PIECE_COUNT, slab_list);
  slabs.push_back(nullptr);
  std::vector<Placement> ten_slabs(10);
  for (int32_t i = 0; i < 10; ++i) ten_slabs[static_cast<std::size_t>(i)] = {i, 0};

  std::vector<Placement> thirteen(FIRST_SOLUTION, FIRST_SOLUTION + PIECE_COUNT);
  thirteen.push_back({0, 0});
  struct Case {
    const char* name;
    OrientationTable table;
    std::vector<Placement> prefix;
    int32_t length;
    bool replayed;
  };
  const Case cases[] = {
      {"the whole first solution", prepared.get(), thirteen, 12, true},
      {"nine slabs", slabs.data(), ten_slabs, 9, true},
      {"the same piece twice", prepared.get(), {{0, 0}, {0, 1}}, 2, false},
      {"piece -1", prepared.get(), {{-1, 0}}, 1, false},
      {"piece 12", prepared.get(), {{12, 0}}, 1, false},
      {"orientation -1", prepared.get(), {{0, -1}}, 1, false},
      {"an orientation past the list", prepared.get(), {{0, 99}}, 1, false},
      {"an orientation that leaves the box", prepared.get(), {{0, 40}}, 1, false},
      {"an orientation over the first piece",
       prepared.get(),
       {FIRST_SOLUTION[0], {1, overlapping->orientation}},
       2,
       false},
      {"length -1", prepared.get(), thirteen, -1, false},
      {"length 13", prepared.get(), thirteen, 13, false},
      {"a box filled with two pieces left", slabs.data(), ten_slabs, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement* prefix = c.prefix.data();
    FitTable table_fits;
    fill_fit_table(c.table, table_fits);
    PathPrefix path;
    EXPECT_EQ(replay_prefix(table_fits, prefix, c.length, path), c.replayed);
    uint64_t cells[PIECE_COUNT];
    EXPECT_EQ(path_cells(c.table, prefix, c.length, cells), c.replayed);
    if (c.replayed) {
      EXPECT_EQ(path.depth, c.length);
      EXPECT_EQ(std::accumulate(cells, cells + PIECE_COUNT, Cells{0}), path.occupied & BOX_MASK);
    }
    const bool whole_solution = c.replayed && c.length == PIECE_COUNT;
    int ordered = 0, sorted = 0, reference = 0;
    search_subtree(c.table, count_call, &ordered, prefix, c.length);
    const auto tables = make_sorted_search_tables(c.table);
    sorted_search_subtree(*tables, count_call, &sorted, prefix, c.length);
    reference_search_subtree(c.table, count_call, &reference, prefix, c.length);
    const int expected = whole_solution ? 1 : 0;
    EXPECT_EQ(ordered, expected);
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(reference, expected);
  }
}

}  // namespace
