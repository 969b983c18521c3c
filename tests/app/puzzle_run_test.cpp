// The drivers of any puzzle: the count on one thread and in parallel, the solution lines, and the
// solution files, each against the engine's own listing.

#include "app/puzzle_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../files/scratch_directory.h"
#include "own_budget.h"
#include "puzzle_support.h"
#include "run/parallel_count.h"
#include "solver/progress.h"
#include "solver/puzzle_search.h"
#include "vrml/vrml_writer.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

Puzzle soma(bool mirror = false) {
  return make_puzzle(puzzle_file("soma.txt"), box_of(3, 3, 3), mirror);
}

// The lines without their numbers and dates, and the numbers in order.
struct Lines {
  std::vector<std::string> placements;
  std::vector<uint64_t> numbers;
};

Lines read_lines(const std::string& text, int32_t pieces) {
  const std::regex line("#([0-9]+) ([0-9]+[a-x](\\.[0-9]+[a-x])*) @(.*)");
  Lines lines;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(row, match, line)) << row;
    if (match.empty()) continue;
    lines.numbers.push_back(std::stoull(match[1]));
    lines.placements.push_back(match[2]);
    EXPECT_EQ(std::count(row.begin(), row.end(), '.'), pieces - 1) << row;
  }
  return lines;
}

TEST(PuzzleRun, CountsTheSameOnOneThreadAndInParallel) {
  const struct {
    bool mirror;
    int32_t threads;
    uint64_t count;
  } cases[] = {{false, 0, 480}, {false, 2, 480}, {false, -1, 480}, {true, 0, 240}, {true, 3, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "threads " << c.threads << (c.mirror ? " mirror" : ""));
    EXPECT_EQ(count_puzzle(soma(c.mirror), c.threads, nullptr), c.count);
  }
}

// A count cut into thousands of parts, shared by slots that take them as they come.
// The count on one thread switches from the parts of its first split, in search order, to the
// small parts of the parallel count below those not yet counted, in an order of their own: the
// same count wherever it switches (before the first part, after some, never), a memo kept across
// the switch in the flat box, and the progress units planned all done.
TEST(PuzzleRun, CountsOnOneThreadWhereverItSwitchesToSmallParts) {
  const struct {
    const char* file;
    int32_t x, y, z;
    bool mirror;
    uint64_t count;
  } cases[] = {{"soma.txt", 3, 3, 3, false, 480},
               {"soma.txt", 3, 3, 3, true, 240},
               {"tetracubes.txt", 2, 4, 4, false, 1390},
               {"pentominoes.txt", 6, 10, 1, false, 2339},
               {"pentominoes.txt", 2, 3, 10, false, 24}};
  for (const auto& c : cases) {
    const auto tables =
        make_count_tables(make_puzzle(puzzle_file(c.file), box_of(c.x, c.y, c.z), c.mirror));
    for (const std::size_t fine_from : {std::size_t{0}, std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
      SCOPED_TRACE(testing::Message()
                   << c.file << " " << c.x << "x" << c.y << "x" << c.z
                   << (c.mirror ? " mirror" : "") << ", switching at " << fine_from);
      const uint64_t planned = run_progress().planned.load();
      const uint64_t done = run_progress().done.load();
      EXPECT_EQ(count_on_this_thread(*tables, std::chrono::hours(1), fine_from), c.count);
      EXPECT_EQ(run_progress().done.load() - done, run_progress().planned.load() - planned);
    }
  }
}

TEST(PuzzleRun, CountsInManyPartsInParallel) {
  const Puzzle tetracubes = make_puzzle(puzzle_file("tetracubes.txt"), box_of(2, 4, 4), false);
  for (const int32_t threads : {1, 3, -1, 64}) {
    SCOPED_TRACE(testing::Message() << "threads " << threads);
    EXPECT_EQ(count_puzzle(tetracubes, threads, nullptr), 1390u);
  }
}

TEST(PuzzleRun, WritesOneLinePerListedSolutionInOrder) {
  std::ostringstream out;
  EXPECT_EQ(count_puzzle(soma(), 0, &out), 480u);
  const Lines lines = read_lines(out.str(), 7);
  ASSERT_EQ(lines.numbers.size(), 480u);
  for (std::size_t k = 0; k < lines.numbers.size(); ++k) EXPECT_EQ(lines.numbers[k], k + 1);

  // In parallel every worker numbers its own lines from 1, and the lines are the same ones.
  std::ostringstream parallel;
  EXPECT_EQ(count_puzzle(soma(), 2, &parallel), 480u);
  const Lines parts = read_lines(parallel.str(), 7);
  std::map<char, uint64_t> last;  // by the first piece of the line
  for (std::size_t k = 0; k < parts.numbers.size(); ++k) {
    const char first = parts.placements[k][0];
    EXPECT_EQ(parts.numbers[k], ++last[first]);
  }
  EXPECT_EQ(std::multiset<std::string>(parts.placements.begin(), parts.placements.end()),
            std::multiset<std::string>(lines.placements.begin(), lines.placements.end()));
}

// In parallel, worker i's lines are those of the one-thread listing with piece i on the first
// cell, in its order, numbered from 1, however many slots take the parts.
TEST(PuzzleRun, ListsEachWorkersSolutionsInOrderInParallel) {
  const struct {
    const char* file;
    int32_t x, y, z;
    bool mirror;
  } puzzles[] = {{"soma.txt", 3, 3, 3, false},
                 {"soma.txt", 3, 3, 3, true},
                 {"tetracubes.txt", 2, 4, 4, false},
                 {"pentominoes.txt", 6, 10, 1, false}};
  for (const auto& c : puzzles) {
    const Puzzle puzzle = make_puzzle(puzzle_file(c.file), box_of(c.x, c.y, c.z), c.mirror);
    const int32_t pieces = list_length(puzzle.pieces.get());
    std::ostringstream one;
    const SolutionCount count = count_puzzle(puzzle, 0, &one);
    std::map<std::string, std::vector<std::string>> expected;  // by the first piece
    for (const std::string& line : read_lines(one.str(), pieces).placements)
      expected[line.substr(0, line.find_first_of("abcdefghijklmnopqrstuvwx"))].push_back(line);
    for (const int32_t threads : {1, 3, -1}) {
      SCOPED_TRACE(testing::Message() << c.file << " " << c.x << "x" << c.y << "x" << c.z
                                      << (c.mirror ? " mirror" : "") << ", threads " << threads);
      std::ostringstream parallel;
      EXPECT_EQ(count_puzzle(puzzle, threads, &parallel), count);
      const Lines lines = read_lines(parallel.str(), pieces);
      std::map<std::string, std::vector<std::string>> workers;
      for (std::size_t k = 0; k < lines.placements.size(); ++k) {
        const std::string& line = lines.placements[k];
        auto& worker = workers[line.substr(0, line.find_first_of("abcdefghijklmnopqrstuvwx"))];
        worker.push_back(line);
        EXPECT_EQ(lines.numbers[k], worker.size()) << line;
      }
      EXPECT_EQ(workers, expected);
    }
  }
}

struct Scenes {
  const PuzzleTables<Cells>* tables;
  std::vector<std::string> texts;
};

void render(const Placement* placements, const Cells* cells, void* context) {
  auto& scenes = *static_cast<Scenes*>(context);
  CellBoard board;
  board.fill(255);
  for (int32_t d = 0; d < scenes.tables->piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      board[static_cast<std::size_t>(
          scenes.tables->cell_of_bit[static_cast<std::size_t>(std::countr_zero(c))])] =
          static_cast<uint8_t>(placements[d].piece);
  const PieceListHolder pieces(
      cell_board_to_pieces(board, scenes.tables->cells, scenes.tables->piece_count));
  std::ostringstream text;
  write_vrml_scene(text, pieces.get());
  scenes.texts.push_back(text.str());
}

class PuzzleFiles : public ScratchDirectory {};

TEST_F(PuzzleFiles, WritesEveryListedSolutionAsAScene) {
  // Identical pieces and a hole, in a bounding box of more than 64 cells: the pieces come in
  // file order, each with the cells it covers.
  std::vector<Cube> cells{Cube(0, 0, 0)};
  for (int32_t k = 1; k <= 4; ++k) {
    cells.emplace_back(k, 0, 0);
    cells.emplace_back(0, k, 0);
    cells.emplace_back(0, 0, k);
  }
  const char* const pieces[] = {
      "{{1.1.1, 2.1.1}, {1.1.1, 2.1.1}, {1.1.1, 2.1.1, 3.1.1, 4.1.1, 5.1.1}, {1.1.1, 2.1.1}, "
      "{1.1.1, 2.1.1}}",
      "{{1.1.1, 2.1.1, 1.2.1}, {1.1.1}, {1.1.1, 2.1.1, 3.1.1}, {1.1.1, 2.1.1}}"};
  const std::vector<Cube> shapes[] = {shape_of(cells), box_of(3, 3, 1)};
  for (int32_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(pieces[c]);
    const Puzzle puzzle = make_puzzle(pieces[c], shapes[c]);
    const auto tables = make_puzzle_tables(puzzle);
    Scenes expected{tables.get(), {}};
    list_puzzle_solutions(*tables, -1, render, &expected);
    ASSERT_FALSE(expected.texts.empty());

    SolutionFiles files([](const char*, int) { ADD_FAILURE() << "a file failed"; });
    write_puzzle_files(puzzle, files);
    EXPECT_EQ(files.written, static_cast<int32_t>(expected.texts.size()));
    for (std::size_t k = 0; k < expected.texts.size(); ++k)
      EXPECT_EQ(read("kelm." + std::to_string(k + 1) + ".wrl"), expected.texts[k]) << k + 1;
    EXPECT_EQ(entries().size(), expected.texts.size());
    for (const auto& name : entries()) std::filesystem::remove(name);
  }
}

}  // namespace
