/*
 * Checks the way from a solved board to numbered scene files. A hand-made board is split into
 * pieces, a complete path is sent through the search to a piece handler, and one piece list is
 * written three times to files in the current directory.
 */
#include "solver/enumerate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "solver_support.h"
#include "vrml/vrml_writer.h"

namespace {

struct Captured {
  std::vector<std::vector<CubeList>> solutions;
  int calls = 0;
};

// Copies the cubes out during the call, so the test can compare them after the search returns
// without keeping a pointer to the pieces.
void capture(PieceList pieces, void* context) {
  auto& captured = *static_cast<Captured*>(context);
  std::vector<CubeList> solution;
  for (int32_t i = 0; pieces[i] != nullptr; ++i) solution.push_back(cubes_of(*pieces[i]));
  captured.solutions.push_back(solution);
  ++captured.calls;
}

TEST(BoardToPieces, ListsEachPiecesCellsInScanOrder) {
  Board board;
  // Gives every cell a piece from 1 to 11, so piece 0 owns just the five cells set next.
  for (int32_t cell = 0; cell < BOX_CELLS; ++cell)
    board[static_cast<std::size_t>(cell)] = 1 + cell % 11;
  // Listed out of order on purpose: the expected order, x fastest, then y, then z, can then come
  // only from the scan.
  for (const Coordinates& c : CubeList{{0, 1, 2}, {0, 0, 0}, {0, 0, 2}, {0, 1, 0}, {0, 0, 1}})
    board[static_cast<std::size_t>(board_index(c[0], c[1], c[2]))] = 0;
  const PieceListHolder pieces(board_to_pieces(board));
  ASSERT_EQ(list_length(pieces.get()), 12);
  EXPECT_EQ(cubes_of(*pieces.get()[0]),
            (CubeList{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 2}}));
  int32_t cubes = 0;
  for (int32_t i = 0; i < 12; ++i) {
    const Piece& piece = *pieces.get()[i];
    for (int32_t k = 0; k < piece.count; ++k) {
      const Cube& c = *piece.cubes[k];
      EXPECT_EQ(board[static_cast<std::size_t>(board_index(c.x, c.y, c.z))], i);
      // Strictly ascending cells rule out a repeat within a piece. With each cell matched to its
      // owner on the board and 60 cubes in total, the pieces cover the box exactly once.
      if (k > 0) {
        EXPECT_EQ(compare_cubes(*piece.cubes[k - 1], c), -1);
      }
    }
    cubes += piece.count;
  }
  EXPECT_EQ(cubes, 60);
}

TEST(EnumerateSolutions, HandsOnTheFirstSolutionAsPiecesAtTheirBoxPositions) {
  const auto prepared = prepared_builtin_table();
  // Placements stand in the order the search makes them, but the handler gets pieces by number:
  // piece 11 is placed seventh and still comes out at index 11. With all twelve placed, the search
  // has only this one solution to report.
  const Placement path[] = {{0, 0},  {1, 1},  {2, 2},  {3, 15}, {6, 6}, {10, 0},
                            {11, 9}, {4, 21}, {7, 10}, {5, 1},  {8, 9}, {9, 10}};
  Captured captured;
  HandlerContext forward{capture, &captured};
  search_subtree(prepared.get(), forward_solution, &forward, path, 12);
  ASSERT_EQ(captured.calls, 1);
  const auto& pieces = captured.solutions[0];
  ASSERT_EQ(pieces.size(), 12u);
  EXPECT_EQ(pieces[0], (CubeList{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}}));
  EXPECT_EQ(pieces[1], (CubeList{{2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}}));
  EXPECT_EQ(pieces[11],
            (CubeList{{2, 0, 1}, {2, 0, 2}, {2, 1, 2}, {2, 0, 3}, {2, 0, 4}, {2, 1, 4}}));
}

// The solution files have relative names, so each test works inside a temporary directory named
// after the process.
class SolutionFile : public testing::Test {
 protected:
  void SetUp() override {
    directory = std::filesystem::temp_directory_path() / ("kelm-files-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process never stands in a removed one.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }
  static std::string read(const char* name) {
    std::ifstream in(name);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path directory, previous;
};

TEST_F(SolutionFile, NumbersFilesReplacesThemAndReportsFailures) {
  const PieceListHolder pieces(parse_piece_list("{{1.1.1, 2.1.1}, {3.4.5}}"));
  std::ostringstream scene;
  write_vrml_scene(scene, pieces.get());
  // A long old file shows whether it is replaced whole: leftover bytes would make the comparison
  // with the scene fail.
  std::ofstream("kelm.1.wrl") << std::string(100000, 'x');
  // A directory under the second name makes that write fail even for a user whom file permissions
  // would not stop.
  std::filesystem::create_directory("kelm.2.wrl");

  SolutionFiles files;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) write_solution_file(pieces.get(), &files);
  const std::string errors = testing::internal::GetCapturedStderr();

  // A failed write still uses up its number: 1 is written, 2 fails, and the third call goes on to
  // 3.
  EXPECT_EQ(files.number, 3);
  EXPECT_EQ(files.failed, 1);
  EXPECT_EQ(read("kelm.1.wrl"), scene.str());
  EXPECT_TRUE(std::filesystem::is_directory("kelm.2.wrl"));
  EXPECT_EQ(read("kelm.3.wrl"), scene.str());
  EXPECT_EQ(errors, "kelm: kelm.2.wrl: Is a directory\n");
}

}  // namespace
