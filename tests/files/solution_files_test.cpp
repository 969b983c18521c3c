/*
 * Writes numbered solution files into a scratch directory and checks their names, their contents
 * and how failures are counted and reported. Solutions arrive either one call at a time or as a
 * whole run, and both keep their tallies in a SolutionFiles. Its failure handler adds to one list
 * that the tests compare with what they expect. A name in the way costs one file, while a lost
 * directory also raises the stop request. That request and the list outlive a test, so the fixture
 * clears both.
 */
#include "files/solution_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pieces/piece_set.h"
#include "puzzle_support.h"
#include "scratch_directory.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/stop.h"
#include "vrml/vrml_writer.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

namespace fs = std::filesystem;

// At namespace scope because the handler gets only a name and an error, with no context through
// which to reach a test's own list.
std::vector<std::string> reported;

// Copies the name into the entry, so the entry does not depend on the caller's pointer afterwards.
void remember_failure(const char* name, int error) {
  reported.push_back(std::string(name) + ": " + std::to_string(error));
}

class SolutionFilesTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    // Entries of an earlier test in the same process would otherwise be compared too.
    reported.clear();
  }
  void TearDown() override {
    // A request left standing would reach the next test, where a run is expected to go on to its
    // end.
    clear_stop_request();
    ScratchDirectory::TearDown();
  }
};

TEST_F(SolutionFilesTest, NumbersFilesReplacesThemAndGoesOnPastANameInTheWay) {
  const PieceListHolder pieces(parse_piece_list("{{1.1.1, 2.1.1}, {3.4.5}}"));
  std::ostringstream scene;
  write_vrml_scene(scene, pieces.get());
  // Far longer than the scene, so any of the old text left behind it would show in the comparison.
  std::ofstream("kelm.1.wrl") << std::string(100000, 'x');
  // A file cannot take the place of a directory, which makes the second write fail with EISDIR.
  fs::create_directory("kelm.2.wrl");

  SolutionFiles files(remember_failure);
  for (int i = 0; i < 3; ++i) write_solution_file(pieces.get(), &files);

  // Numbers count attempts: 3 = 2 written + 1 failed. A failed number is not used again, so the
  // third solution goes to kelm.3.wrl.
  EXPECT_EQ(files.number, 3);
  EXPECT_EQ(files.written, 2);
  EXPECT_EQ(files.failed, 1);
  EXPECT_FALSE(files.stopped);
  EXPECT_FALSE(stop_requested());
  EXPECT_EQ(read("kelm.1.wrl"), scene.str());
  EXPECT_TRUE(fs::is_directory("kelm.2.wrl"));
  EXPECT_EQ(read("kelm.3.wrl"), scene.str());
  EXPECT_EQ(reported, std::vector<std::string>{"kelm.2.wrl: " + std::to_string(EISDIR)});
}

TEST_F(SolutionFilesTest, NamesOnlyTheFirstFailuresTiedToOneName) {
  const PieceListHolder pieces(parse_piece_list("{{1.1.1}}"));
  // With N for NAMED_FAILURES, numbers 1 to N + 2 are blocked and N + 3 is free. All N + 2
  // failures are counted, the first N are reported, and the last write succeeds.
  for (int n = 1; n <= NAMED_FAILURES + 2; ++n)
    fs::create_directory("kelm." + std::to_string(n) + ".wrl");
  SolutionFiles files(remember_failure);
  for (int n = 1; n <= NAMED_FAILURES + 3; ++n) write_solution_file(pieces.get(), &files);
  EXPECT_EQ(files.failed, NAMED_FAILURES + 2);
  EXPECT_EQ(files.written, 1);
  EXPECT_EQ(reported.size(), static_cast<std::size_t>(NAMED_FAILURES));
}

TEST_F(SolutionFilesTest, AFailureOfTheDirectoryStopsTheRunAtOnce) {
  const PieceListHolder pieces(parse_piece_list("{{1.1.1}}"));
  SolutionFiles files(remember_failure);
  // One file succeeds first, so the failure that follows falls on number 2.
  write_solution_file(pieces.get(), &files);
  fs::remove_all(directory);
  for (int i = 0; i < 3; ++i) write_solution_file(pieces.get(), &files);
  EXPECT_TRUE(files.stopped);
  EXPECT_TRUE(stop_requested());
  EXPECT_EQ(files.written, 1);
  // Three calls came after the directory went, but the first of them stopped the run and the other
  // two took no number.
  EXPECT_EQ(files.number, 2);
  EXPECT_EQ(reported, std::vector<std::string>{"kelm.2.wrl: " + std::to_string(ENOENT)});
}

// The whole puzzle in a directory that is gone: the search ends with the first file.
TEST_F(SolutionFilesTest, AStoppedRunEndsItsSearchPromptly) {
  const auto tables = make_list_tables(make_puzzle(PIECE_SET_TEXT, box_of(3, 4, 5)));
  fs::remove_all(directory);
  SolutionFiles files(remember_failure);
  const auto start = std::chrono::steady_clock::now();
  write_listed_files(*tables, files);
  // The time limit is the real check: a search that went on to its end without writing would also
  // leave the number at 1.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(files.stopped);
  EXPECT_EQ(files.number, 1);
  EXPECT_EQ(reported.size(), 1u);
}

// The pieces of a listed solution handed to write_solution_file, one call per solution.
struct OneByOne {
  // Both are references, so the tables and the files must outlive the search that is handed this
  // context.
  const PuzzleTables<Cells>& tables;
  SolutionFiles& files;
};

void write_one(const Placement* placements, const Cells* cells, void* context) {
  const auto& one = *static_cast<OneByOne*>(context);
  CellBoard board;
  // Entries that no piece covers keep this mark.
  board.fill(NO_FIGURE);
  // Mask d holds the cells of placement d. Each step takes the lowest set bit and clears it: 10100
  // in binary gives bit 2, then bit 4, then ends at 0. Bits are numbered in the tables' own order,
  // so cell_of_bit turns each into its place on the board.
  for (int32_t d = 0; d < one.tables.piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      board[static_cast<std::size_t>(
          one.tables.cell_of_bit[static_cast<std::size_t>(std::countr_zero(c))])] =
          static_cast<uint8_t>(placements[d].piece);
  const PieceListHolder pieces(
      cell_board_to_pieces(board, one.tables.cells, one.tables.piece_count));
  write_solution_file(pieces.get(), &one.files);
}

// A whole run of a puzzle writes the files that one handler call per solution writes, in order:
// the 480 of the Soma cube.
TEST_F(SolutionFilesTest, AWholeRunWritesEverySolutionInOrder) {
  const auto tables = make_list_tables(make_puzzle(puzzle_file("soma.txt"), box_of(3, 3, 3)));
  fs::create_directory("one_by_one");
  fs::create_directory("run");

  // Both runs use the same names, kelm.1.wrl onwards, relative to the current directory, so each
  // needs a directory of its own.
  fs::current_path("one_by_one");
  SolutionFiles expected(remember_failure);
  OneByOne one{*tables, expected};
  sorted_list_puzzle_solutions(*tables, -1, write_one, &one);
  fs::current_path("../run");
  SolutionFiles files(remember_failure);
  write_listed_files(*tables, files);
  // The relative path "run" below is looked up from here.
  fs::current_path(directory);

  // Without a fixed number, two runs that wrote nothing would agree and the loop would compare no
  // file.
  ASSERT_EQ(expected.written, 480);
  EXPECT_EQ(files.written, expected.written);
  EXPECT_EQ(files.number, expected.number);
  EXPECT_FALSE(files.stopped);
  EXPECT_TRUE(reported.empty());
  for (int n = 1; n <= expected.number; ++n) {
    const std::string name = "kelm." + std::to_string(n) + ".wrl";
    SCOPED_TRACE(name);
    EXPECT_EQ(read(directory / "run" / name), read(directory / "one_by_one" / name));
  }
  // Counts every entry, so an extra file or a leftover temporary one fails here.
  EXPECT_EQ(static_cast<int32_t>(std::distance(fs::directory_iterator("run"), {})),
            expected.number);
}

// One board of twelve pieces in the built-in box, handed on `times` times.
struct RepeatedBoard {
  CellBoard board;
  int32_t times;
};

// Takes the place of a search: it hands the same board to the sink again and again, which makes
// the number of files known beforehand.
void list_repeated(const void* context, CellBoardSink emit, void* sink) {
  const auto& repeated = *static_cast<const RepeatedBoard*>(context);
  for (int32_t k = 0; k < repeated.times; ++k) emit(repeated.board, sink);
}

// Names in the way of a run whose files the writers write side by side: each fails alone,
// reported in number order, and nothing is left under a temporary name.
TEST_F(SolutionFilesTest, AWholeRunReportsNamesInTheWayInOrder) {
  const std::vector<Cube> cells = box_of(3, 4, 5);
  RepeatedBoard repeated{{}, 40};
  repeated.board.fill(NO_FIGURE);
  // Five cells in a row to each piece: cells 0 to 4 get piece 0, and cells 55 to 59 get piece 11.
  for (std::size_t k = 0; k < cells.size(); ++k) repeated.board[k] = static_cast<uint8_t>(k / 5);
  for (const char* name : {"kelm.2.wrl", "kelm.3.wrl", "kelm.7.wrl"}) fs::create_directory(name);

  SolutionFiles files(remember_failure);
  write_cell_solution_files(cells, 12, list_repeated, &repeated, files);

  EXPECT_EQ(files.number, repeated.times);
  EXPECT_EQ(files.failed, 3);
  EXPECT_EQ(files.written, repeated.times - 3);
  EXPECT_FALSE(files.stopped);
  const std::string in_the_way = ": " + std::to_string(EISDIR);
  // The order matters as much as the names, since writers working side by side may meet these
  // failures in another order.
  EXPECT_EQ(reported,
            (std::vector<std::string>{"kelm.2.wrl" + in_the_way, "kelm.3.wrl" + in_the_way,
                                      "kelm.7.wrl" + in_the_way}));
  const PieceListHolder pieces(cell_board_to_pieces(repeated.board, cells, 12));
  std::ostringstream scene;
  write_vrml_scene(scene, pieces.get());
  // Every file shows the same board; the last number proves that the run got past all three
  // blocked names.
  EXPECT_EQ(read("kelm.40.wrl"), scene.str());
  // Temporary names begin with a dot.
  for (const std::string& name : entries()) EXPECT_NE(name.front(), '.') << name;
  // 37 files and the 3 directories make 40 entries.
  EXPECT_EQ(static_cast<int32_t>(entries().size()), repeated.times);
}

}  // namespace
