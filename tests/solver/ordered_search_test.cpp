#include "solver/ordered_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <utility>

#include "sanitized.h"
#include "solver/reference_search.h"
#include "solver/stop.h"
#include "solver_support.h"

namespace {

// A table that shares the prepared table's lists, without owning them.
std::vector<PieceList> borrowed_lists(const OrientationTable table, int32_t count) {
  std::vector<PieceList> lists(static_cast<std::size_t>(count) + 1, nullptr);
  for (int32_t i = 0; i < count; ++i) lists[static_cast<std::size_t>(i)] = table[i % PIECE_COUNT];
  return lists;
}

void count_call(const Board&, const Placement*, void* context) {
  ++*static_cast<int*>(context);
}

// Replays the placements on an empty box, first empty cell by first empty cell, and checks that
// the board holds exactly what they cover and that the twelve pieces differ.
void expect_board_matches_placements(const OrientationTable table, const Solution& s) {
  Board board;
  board.fill(EMPTY_CELL);
  uint32_t pieces = 0;
  for (int32_t d = 0; d < PIECE_COUNT; ++d) {
    int32_t scan = 0;
    const auto at = [](int32_t c) {
      return board_index(c % BOX_X, c / BOX_X % BOX_Y, c / (BOX_X * BOX_Y));
    };
    while (board[at(scan)] != EMPTY_CELL) ++scan;
    const Placement p = s.placements[d];
    pieces |= 1u << p.piece;
    for (const Coordinates& c : cubes_of(*table[p.piece][p.orientation])) {
      const int32_t cell = board_index(scan % BOX_X + c[0], scan / BOX_X % BOX_Y + c[1],
                                       scan / (BOX_X * BOX_Y) + c[2]);
      ASSERT_EQ(board[cell], EMPTY_CELL);
      board[cell] = p.piece;
    }
  }
  EXPECT_EQ(pieces, 0xfffu);
  EXPECT_EQ(board, s.board);
}

TEST(SearchSolutions, RefusesTablesItCannotSearch) {
  const auto prepared = prepared_builtin_table();
  Piece seven =
      piece_of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}});
  Piece* large_list[] = {&seven, nullptr};
  auto with_large = borrowed_lists(prepared.get(), 12);
  with_large[11] = large_list;
  struct Case {
    const char* name;
    std::vector<PieceList> lists;
    int32_t from, to;
  };
  const Case cases[] = {
      {"eleven lists", borrowed_lists(prepared.get(), 11), 0, 12},
      {"thirteen lists", borrowed_lists(prepared.get(), 13), 0, 12},
      {"a piece of seven cubes", with_large, 0, 12},
      {"an empty range", borrowed_lists(prepared.get(), 12), 5, 5},
      {"a reversed range", borrowed_lists(prepared.get(), 12), 12, 0},
      {"a range outside the pieces", borrowed_lists(prepared.get(), 12), 12, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lists = c.lists;
    int calls = 0;
    search_solutions(lists.data(), count_call, &calls, c.from, c.to);
    reference_search_solutions(lists.data(), count_call, &calls, c.from, c.to);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_FALSE(searchable_table(nullptr));
}

// Eight subtrees below the first two placements, spread over the whole tree.
TEST(SearchSolutions, MatchesTheReferenceSearchOnSampledSubtrees) {
  // Under AddressSanitizer most of half a minute, in the plain reference search; the other cases
  // of solver_tests reach every line and branch of src/ that it reaches (gcov, in a build with
  // --coverage), and this comparison is the unsanitized run's.
  if (SANITIZED) GTEST_SKIP() << "the other cases reach the same code";
  const auto prepared = prepared_builtin_table();
  const auto sample = sampled_subtrees(prepared.get());
  ASSERT_EQ(sample.size(), 8u);
  std::size_t solutions = 0;
  for (const auto& [k, prefix] : sample) {
    SCOPED_TRACE(testing::Message() << "subtree " << k);
    std::vector<Solution> ordered, reference;
    search_subtree(prepared.get(), collect_solution, &ordered, prefix.data(), 2);
    reference_search_subtree(prepared.get(), collect_solution, &reference, prefix.data(), 2);
    ASSERT_EQ(ordered.size(), reference.size());
    EXPECT_TRUE(ordered == reference);
    for (const Solution& s : ordered) {
      EXPECT_EQ(s.placements[0].piece, prefix[0].piece);
      expect_board_matches_placements(prepared.get(), s);
    }
    solutions += ordered.size();
  }
  EXPECT_GT(solutions, 100u);
}

// Tables that keep a random part of every piece's orientations: different trees, other
// orientation numbers, and in odd rounds a set of 59 cubes, which the isolated-cell pruning must
// leave alone.
TEST(SearchSolutions, MatchesTheReferenceSearchOnThinnedTables) {
  std::mt19937 random(20261222);
  std::size_t solutions = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // In odd rounds every packing leaves one cell empty, and is reported all the same.
    const auto prepared = thinned_round_table(random, round);
    std::vector<Solution> ordered, reference;
    const SearchStats ordered_stats =
        search_solutions_measured(prepared.get(), collect_solution, &ordered, 0, 12);
    const SearchStats reference_stats =
        reference_search_solutions(prepared.get(), collect_solution, &reference, 0, 12);
    EXPECT_EQ(ordered.size(), reference.size());
    EXPECT_TRUE(ordered == reference);
    EXPECT_EQ(ordered_stats.solutions, ordered.size());
    EXPECT_LE(ordered_stats.nodes, reference_stats.nodes);
    solutions += ordered.size();
  }
  EXPECT_GT(solutions, 0u);
}

// The order that parallel counting and the solution numbering rest on: the twelve searches of
// one first piece each, taken in turn, are the whole search, solution for solution.
TEST(SearchSolutions, TheFirstPieceSearchesInTurnAreTheWholeSearch) {
  auto prepared = prepared_builtin_table();
  std::mt19937 random(9);  // 10 solutions, under four different first pieces
  thin_orientations(prepared.get(), [&random] { return random() % 3 != 0; });
  using Search = SearchStats (*)(const OrientationTable, SolutionCallback, void*, int32_t, int32_t);
  const std::pair<const char*, Search> searches[] = {{"ordered", search_solutions_measured},
                                                     {"reference", reference_search_solutions}};
  for (const auto& [name, search] : searches) {
    SCOPED_TRACE(name);
    std::vector<Solution> whole, in_turn;
    search(prepared.get(), collect_solution, &whole, 0, PIECE_COUNT);
    int32_t first_pieces = 0;
    for (int32_t i = 0; i < PIECE_COUNT; ++i) {
      std::vector<Solution> part;
      search(prepared.get(), collect_solution, &part, i, i + 1);
      EXPECT_TRUE(std::all_of(part.begin(), part.end(),
                              [i](const Solution& s) { return s.placements[0].piece == i; }));
      first_pieces += part.empty() ? 0 : 1;
      in_turn.insert(in_turn.end(), part.begin(), part.end());
    }
    EXPECT_GE(first_pieces, 3);
    EXPECT_TRUE(in_turn == whole);
  }
}

void stop_at_first(const Board&, const Placement*, void* context) {
  ++*static_cast<int*>(context);
  request_stop();
}

// A stop request ends the search with no callback after it, once the subtree below the level
// where it was seen is done: a stop at the first solution of a sampled subtree leaves most of that
// subtree unsearched.
TEST(SearchSolutions, StopsSoonAfterAStopRequest) {
  const auto prepared = prepared_builtin_table();
  uint64_t full_nodes = 0, stopped_nodes = 0;
  for (const auto& [k, prefix] : sampled_subtrees(prepared.get())) {
    SCOPED_TRACE(testing::Message() << "subtree " << k);
    int all = 0;
    const SearchStats full = search_subtree(prepared.get(), count_call, &all, prefix.data(), 2);
    ASSERT_GT(all, 1);
    int calls = 0;
    const SearchStats stopped =
        search_subtree(prepared.get(), stop_at_first, &calls, prefix.data(), 2);
    clear_stop_request();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stopped.solutions, 1u);
    EXPECT_LT(stopped.nodes, full.nodes);
    full_nodes += full.nodes;
    stopped_nodes += stopped.nodes;
  }
  EXPECT_LT(stopped_nodes * 10, full_nodes) << stopped_nodes << " of " << full_nodes;
}

TEST(SearchSolutions, SubtreeOfACompletePathIsThatSolution) {
  const auto prepared = prepared_builtin_table();
  std::vector<Solution> fast, reference;
  search_subtree(prepared.get(), collect_solution, &fast, FIRST_SOLUTION, 12);
  reference_search_subtree(prepared.get(), collect_solution, &reference, FIRST_SOLUTION, 12);
  ASSERT_EQ(fast.size(), 1u);
  EXPECT_TRUE(fast == reference);
  expect_board_matches_placements(prepared.get(), fast[0]);

  // The prefixes it refuses are those of every search (box_cells_test.cpp).
  uint64_t cells[PIECE_COUNT];
  EXPECT_TRUE(path_cells(prepared.get(), FIRST_SOLUTION, 12, cells));
  EXPECT_EQ(std::accumulate(cells, cells + PIECE_COUNT, uint64_t{0}), (uint64_t{1} << 60) - 1);
}

}  // namespace
