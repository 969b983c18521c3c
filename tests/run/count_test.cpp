#include "run/count.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "solver/stop.h"
#include "solver_support.h"

namespace {

TEST(PrintSolutionLine, WritesNumberPlacementsAndDate) {
  const Placement placements[PIECE_COUNT] = {{9, 0}, {11, 4}, {0, 23}, {1, 1}, {2, 2},  {3, 3},
                                             {4, 4}, {5, 5},  {6, 6},  {7, 7}, {10, 0}, {8, 1}};
  int32_t counter = 16;
  std::ostringstream out;
  CountContext context{&counter, &out};
  Board board;
  board.fill(EMPTY_CELL);
  print_solution_line(board, placements, &context);
  EXPECT_EQ(counter, 17);
  const std::string line = out.str();
  const std::string start = "#17 10a.12e.1x.2b.3c.4d.5e.6f.7g.8h.11a.9b @";
  ASSERT_EQ(line.substr(0, start.size()), start);
  // ctime's text: weekday, month, day, time, year and its own line end; nothing after it.
  EXPECT_TRUE(std::regex_match(
      line.substr(start.size()),
      std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
      << line;
}

TEST(PrintSolutionLine, OnlyCountsWithoutAStream) {
  const Placement placements[PIECE_COUNT] = {};
  int32_t counter = 0;
  CountContext context{&counter, nullptr};
  Board board{};
  for (int i = 0; i < 3; ++i) print_solution_line(board, placements, &context);
  EXPECT_EQ(counter, 3);
}

TEST(CountSolutions, ARefusedTableCountsZeroAndWritesNothing) {
  const auto table = builtin_table();
  PieceList eleven[PIECE_COUNT];
  std::copy(table.get(), table.get() + 11, eleven);
  eleven[11] = nullptr;
  std::ostringstream out;
  EXPECT_EQ(count_solutions(eleven, &out), 0);
  EXPECT_EQ(out.str(), "");
}

// A stream that cannot be written ends the whole search after its first line, with no callback
// after the one that failed.
TEST(CountSolutions, AFailedStreamStopsTheSearch) {
  std::ostream dead(nullptr);  // a stream without a buffer fails every write
  const auto table = builtin_table();
  EXPECT_EQ(count_solutions(table.get(), &dead), 1);
  EXPECT_TRUE(stop_requested());
  clear_stop_request();
}

}  // namespace
