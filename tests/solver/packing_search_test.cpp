/*
 * Checks the bit-mask packing search against the ordered search, which serves as the reference.
 * Both results are brought to one form, an array with one cell mask per piece: one callback turns
 * the ordered search's boards into masks, another copies the masks that the packing search
 * reports. Tables for the packing search are made from a prepared orientation table and then serve
 * for listing, counting and counting by first piece. Other tests cover impossible partial
 * packings, refused tables, reported progress and stopping. Progress and stop requests outlast a
 * single search, so the tests measure differences and clear requests.
 */
#include "solver/packing_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>

#include "solver/box_cells.h"
#include "solver/cpu_form.h"
#include "solver/progress.h"
#include "solver/stop.h"
#include "solver_support.h"

namespace {

using Packing = std::array<uint64_t, PIECE_COUNT>;

// x runs fastest: (0, 0, 0) is bit 0, (1, 0, 0) bit 1 and (0, 1, 0) bit BOX_X. The numbering has
// to agree with that of path_cells and list_packings, because masks from all three are compared as
// they are.
uint64_t cell_bit(int32_t x, int32_t y, int32_t z) {
  return uint64_t{1} << (x + BOX_X * (y + BOX_Y * z));
}

// The cell masks of a board's pieces.
Packing packing_of(const Board& board) {
  // The masks must start at zero, since the loop only adds bits to them.
  Packing packing{};
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x) {
        const int32_t piece = board[board_index(x, y, z)];
        if (piece != EMPTY_CELL) packing[static_cast<std::size_t>(piece)] |= cell_bit(x, y, z);
      }
  return packing;
}

// A piece that the path does not place keeps an empty mask, which is how a partial packing tells
// the search that the piece is still to be placed.
Packing packing_of(const OrientationTable table, const std::vector<Placement>& path) {
  Packing packing{};
  EXPECT_TRUE(path_cells(table, path.data(), static_cast<int32_t>(path.size()), packing.data()));
  return packing;
}

void collect_board_packing(const Board& board, const Placement*, void* context) {
  static_cast<std::vector<Packing>*>(context)->push_back(packing_of(board));
}

void collect_packing(const uint64_t* cells, void* context) {
  Packing packing;
  // The masks are copied, so the collected packing does not depend on the search's array after the
  // callback returns.
  std::copy(cells, cells + PIECE_COUNT, packing.begin());
  static_cast<std::vector<Packing>*>(context)->push_back(packing);
}

// Sorting makes the comparison blind to the order in which a search finds its packings, while a
// missing or repeated packing still shows.
std::vector<Packing> sorted(std::vector<Packing> packings) {
  std::sort(packings.begin(), packings.end());
  return packings;
}

// Bit 0 of a mask is cell 0. If no mask has it, the result is PIECE_COUNT, which equals no piece
// number.
int32_t piece_on_first_cell(const Packing& packing) {
  return static_cast<int32_t>(
      std::find_if(packing.begin(), packing.end(), [](uint64_t mask) { return (mask & 1) != 0; }) -
      packing.begin());
}

// All packings of a table, and those with each piece on cell 0: the same in both searches, in
// every form that this CPU can run.
void expect_same_packings(const OrientationTable prepared) {
  std::vector<Packing> ordered;
  // One run of the ordered search gives the expected result for all the forms tried below.
  search_solutions(prepared, collect_board_packing, &ordered, 0, PIECE_COUNT);
  for (const CpuForm form : runnable_cpu_forms()) {
    SCOPED_TRACE(cpu_form_name(form));
    const auto tables = make_packing_tables(prepared, form);
    // With all masks empty nothing is placed yet, so the search lists the packings of the whole
    // box.
    const uint64_t none[PIECE_COUNT] = {};
    std::vector<Packing> listed;
    EXPECT_EQ(list_packings(*tables, none, collect_packing, &listed), ordered.size());
    EXPECT_EQ(sorted(listed), sorted(ordered));
    EXPECT_EQ(count_all_packings(*tables), ordered.size());
    for (int32_t first = 0; first < PIECE_COUNT; ++first) {
      SCOPED_TRACE(testing::Message() << "first piece " << first);
      EXPECT_EQ(count_packings_first(*tables, first),
                std::count_if(ordered.begin(), ordered.end(), [first](const Packing& p) {
                  return piece_on_first_cell(p) == first;
                }));
    }
  }
}

TEST(PackingSearch, FindsThePackingsOfTheOrderedSearchOnThinnedTables) {
  // One generator runs through all rounds, so the rounds draw different selections, and the fixed
  // seed makes a failing round repeatable.
  std::mt19937 random(20261222);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    auto prepared = prepared_builtin_table();
    thin_orientations(prepared.get(), [&random] { return random() % 3 != 0; });
    // A refused table yields no packings at all, so the comparison would say nothing about the
    // search itself.
    ASSERT_TRUE(packing_search_takes(prepared.get()));
    expect_same_packings(prepared.get());
  }
}

// Subtrees below the first two placements of the ordered search, spread over the whole tree,
// completed by both searches, in every form that this CPU can run.
TEST(PackingSearch, CompletesSampledSubtreesAsTheOrderedSearchDoes) {
  const auto prepared = prepared_builtin_table();
  std::size_t solutions = 0;
  for (const auto& [k, prefix] : sampled_subtrees(prepared.get())) {
    SCOPED_TRACE(testing::Message() << "subtree " << k);
    std::vector<Packing> ordered;
    search_subtree(prepared.get(), collect_board_packing, &ordered, prefix.data(), 2);
    // The same two placements in the other notation: two masks are filled and the other ten stay
    // empty for the search to complete.
    const Packing partial = packing_of(prepared.get(), prefix);
    for (const CpuForm form : runnable_cpu_forms()) {
      SCOPED_TRACE(cpu_form_name(form));
      const auto tables = make_packing_tables(prepared.get(), form);
      std::vector<Packing> listed;
      EXPECT_EQ(list_packings(*tables, partial.data(), collect_packing, &listed), ordered.size());
      EXPECT_EQ(sorted(listed), sorted(ordered));
      EXPECT_EQ(count_packings(*tables, partial.data()), ordered.size());
    }
    solutions += ordered.size();
  }
  // Two empty results would also agree; this makes sure that the comparisons had packings to work
  // on.
  EXPECT_GT(solutions, 100u);
}

TEST(PackingSearch, ACompletePackingIsItsOwnOnlyCompletion) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_packing_tables(prepared.get());
  const Packing whole = packing_of(
      prepared.get(), std::vector<Placement>(FIRST_SOLUTION, FIRST_SOLUTION + PIECE_COUNT));
  std::vector<Packing> listed;
  // No piece is left to place, so the search has to report its input once, unchanged.
  EXPECT_EQ(list_packings(*tables, whole.data(), collect_packing, &listed), 1u);
  EXPECT_EQ(listed, std::vector<Packing>{whole});

  struct Case {
    const char* name;
    Packing partial;
  };
  Packing overlapping = whole;
  // Piece 1 now claims exactly the cells of piece 0, and its own cells are left uncovered.
  overlapping[1] = overlapping[0];
  Packing not_a_placement{};
  not_a_placement[0] = 1;
  Packing outside_the_box{};
  // The sixty cells of the box take bits 0 to 59, so bit 62 lies outside it.
  outside_the_box[3] = whole[3] | uint64_t{1} << 62;
  // Three pieces of a path of the ordered search that shut an empty cell in: no piece can cover
  // it, and the search below starts from the promise that no such cell is left.
  Packing shut_in{};
  for (const auto& path : subtree_roots(prepared.get(), 3)) {
    const Packing partial = packing_of(prepared.get(), path);
    // The masks of one path share no cell, so their sum is the same as their union.
    if (has_isolated_cell(WALL | std::accumulate(partial.begin(), partial.end(), Cells{0}))) {
      shut_in = partial;
      break;
    }
  }
  // If no path shut a cell in, the masks would still be all empty, and that case would ask for
  // every packing of the box instead of none.
  ASSERT_NE(shut_in, Packing{});
  const Case cases[] = {{"two pieces on one cell", overlapping},
                        {"a single cube for a piece of five", not_a_placement},
                        {"a cell beyond the box", outside_the_box},
                        {"an empty cell shut in", shut_in}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_packings(*tables, c.partial.data()), 0u);
  }
}

TEST(PackingSearch, RefusedTablesHaveNoPackings) {
  auto shortened = prepared_builtin_table();
  // The ordered search also reports packings that leave one cell empty; this search takes no set
  // that cannot fill the box.
  drop_last_cube(shortened.get()[11]);
  const auto prepared = prepared_builtin_table();
  PieceList eleven[PIECE_COUNT];
  // Only the list pointers are copied, so prepared must outlive this table. The null in the
  // twelfth place ends it after eleven lists.
  std::copy(prepared.get(), prepared.get() + 11, eleven);
  eleven[11] = nullptr;
  struct Case {
    const char* name;
    const OrientationTable table;
  };
  const Case cases[] = {{"eleven lists", eleven}, {"59 cubes", shortened.get()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(packing_search_takes(c.table));
    // Making tables from a refused set still gives an object that can be searched; it just holds
    // no packings.
    const auto tables = make_packing_tables(c.table);
    const uint64_t none[PIECE_COUNT] = {};
    int visits = 0;
    EXPECT_EQ(
        list_packings(
            *tables, none, [](const uint64_t*, void* n) { ++*static_cast<int*>(n); }, &visits),
        0u);
    EXPECT_EQ(visits, 0);
    for (int32_t first = 0; first < PIECE_COUNT; ++first)
      EXPECT_EQ(count_packings_first(*tables, first), 0u);
  }
  EXPECT_FALSE(packing_search_takes(nullptr));
}

TEST(PackingSearch, ReportsThePlannedWork) {
  auto prepared = prepared_builtin_table();
  std::mt19937 random(5);
  thin_orientations(prepared.get(), [&random] { return random() % 2 != 0; });
  const auto tables = make_packing_tables(prepared.get());
  const auto expect_done = [](uint64_t planned, auto search) {
    EXPECT_GT(planned, 0u);
    // The counter keeps running from one search to the next, so only its growth during this search
    // can be compared with the plan.
    const uint64_t before = run_progress().done.load();
    search();
    EXPECT_EQ(run_progress().done.load() - before, planned);
  };
  for (const int32_t first : {0, 4, 11}) {
    SCOPED_TRACE(first);
    expect_done(packing_work_first(*tables, first),
                [&tables, first] { count_packings_first(*tables, first); });
  }
  expect_done(packing_work_all(*tables), [&tables] { count_all_packings(*tables); });
  EXPECT_EQ(packing_work_first(*tables, 10), 0u);  // the plus-shaped piece cannot cover a corner
}

TEST(PackingSearch, StopsSoonAfterAStopRequest) {
  const auto prepared = prepared_builtin_table();
  const auto tables = make_packing_tables(prepared.get());
  const uint64_t none[PIECE_COUNT] = {};
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type.
  const auto searches = {
      +[](const PackingTables& t, const uint64_t* cells) { return count_packings(t, cells); },
      +[](const PackingTables& t, const uint64_t* cells) {
        return list_packings(
            t, cells, [](const uint64_t*, void*) {}, nullptr);
      },
      +[](const PackingTables& t, const uint64_t*) { return count_packings_first(t, 6); },
      +[](const PackingTables& t, const uint64_t*) { return count_all_packings(t); },
  };
  for (const auto search : searches) {
    // A request left from the previous search would end this one at once.
    clear_stop_request();
    std::thread stopper([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    search(*tables, none);
    const auto took = std::chrono::steady_clock::now() - start;
    // Joined before the next round clears the request, so that a late one cannot reach the next
    // search.
    stopper.join();
    EXPECT_LT(took, std::chrono::milliseconds(900));
  }
  // Later tests in the same process must not start with a request pending.
  clear_stop_request();
}

}  // namespace
