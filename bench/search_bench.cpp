// Side-by-side measurements of the engine and of the solution files.
//   Count/NAME: the count of a puzzle without lines, on one thread (the tables made once).
//   FirstPiece/i: the listing of the built-in puzzle with piece i on the first cell, as the
//     sorted search lists it for -verbose.
//   WriteSolutionFiles/*: the solution files alone (below).
// Counters: solutions, per iteration.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/solution_files.h"
#include "oracle_support.h"
#include "pieces/piece_set.h"
#include "puzzle_support.h"
#include "solver/count_order.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "vrml/scene_texts.h"
#include "vrml/vrml_writer.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

void ignore_solution(const Placement*, const Cells*, void*) {}

const PuzzleTables<Cells>& builtin_list_tables() {
  static const auto tables = make_list_tables(make_puzzle(PIECE_SET_TEXT, box_of(3, 4, 5)));
  return *tables;
}

void first_piece(benchmark::State& state) {
  const PuzzleTables<Cells>& tables = builtin_list_tables();
  const auto piece = static_cast<int32_t>(state.range(0));
  for (auto _ : state) sorted_list_puzzle_solutions(tables, piece, ignore_solution, nullptr);
}
BENCHMARK(first_piece)
    ->Name("FirstPiece")
    ->DenseRange(0, 11)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The count of a puzzle as kelm counts it without lines: the shape turned, the count's tables.
void count(benchmark::State& state, const std::string& pieces, std::vector<Cube> cells) {
  turn_for_count(cells);
  const auto tables = make_count_tables(make_puzzle(pieces, cells));
  for (auto _ : state)
    state.counters["solutions"] = static_cast<double>(count_puzzle_solutions(*tables, -1));
}
BENCHMARK_CAPTURE(count, builtin, PIECE_SET_TEXT, box_of(3, 4, 5))
    ->Name("Count/builtin")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(count, pentominoes, puzzle_file("pentominoes.txt"), box_of(6, 10, 1))
    ->Name("Count/pentominoes_6x10x1")
    ->Unit(benchmark::kMillisecond);

// Writing solution files alone: the first solution, again and again, as kelm.N.wrl in a scratch
// directory, so that the throughput of the scene writer and the file system shows without the
// search. WriteSolutionFiles/pieces writes each scene afresh from the pieces, /scenes puts it
// together from the run's texts in memory as a -vrml run does, and /plain is the file system's own
// cost: a loop that creates, writes, closes and renames the same bytes, and nothing else, on one
// thread
// (/plain_linked: the same bytes linked to their names, below).
class ScratchDirectory {
 public:
  ScratchDirectory()
      : directory_(std::filesystem::temp_directory_path() /
                   ("kelm-write-bench-" + std::to_string(getpid()))),
        previous_(std::filesystem::current_path()) {
    std::filesystem::create_directory(directory_);
    std::filesystem::current_path(directory_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path directory_;
  std::filesystem::path previous_;
};

// The first solution of the built-in puzzle, as the reference search finds it.
Board first_board() {
  std::vector<Solution> first;
  reference_search_subtree(prepared_builtin_table().get(), collect_solution, &first, FIRST_SOLUTION,
                           PIECE_COUNT);
  return first.at(0).board;
}

// The same as the solution files take it: the piece of each cell in scan order.
CellBoard first_cell_board() {
  const Board board = first_board();
  CellBoard cells;
  cells.fill(NO_FIGURE);
  for (int32_t k = 0; k < BOX_CELLS; ++k)
    cells[static_cast<std::size_t>(k)] = static_cast<uint8_t>(board[static_cast<std::size_t>(
        board_index(k % BOX_X, k / BOX_X % BOX_Y, k / (BOX_X * BOX_Y)))]);
  return cells;
}

std::string first_scene() {
  const PieceListHolder pieces(board_to_pieces(first_board()));
  std::ostringstream scene;
  write_vrml_scene(scene, pieces.get());
  return std::move(scene).str();
}

void write_files(benchmark::State& state) {
  const PieceListHolder pieces(board_to_pieces(first_board()));
  const ScratchDirectory scratch;
  SolutionFiles files([](const char*, int) {});
  for (auto _ : state) write_solution_file(pieces.get(), &files);
  state.SetBytesProcessed(static_cast<int64_t>(first_scene().size()) * state.iterations());
  state.counters["failed"] = files.failed;
}
BENCHMARK(write_files)->Name("WriteSolutionFiles/pieces")->Iterations(20000);

void render_scenes(benchmark::State& state) {
  const CellBoard board = first_cell_board();
  const SceneTexts texts(box_of(BOX_X, BOX_Y, BOX_Z), PIECE_COUNT);
  std::string scene;
  scene.reserve(texts.longest());
  for (auto _ : state) {
    texts.render(board, scene);
    benchmark::DoNotOptimize(scene.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(scene.size()) * state.iterations());
}
BENCHMARK(render_scenes)->Name("WriteSolutionFiles/scenes");

// Times a plain loop that writes the same scene as kelm.1.wrl, kelm.2.wrl, ... in a new
// directory, each file by `write_file(name, scene)`, which answers whether it was written.
template <typename WriteFile>
void time_plain_loop(benchmark::State& state, WriteFile write_file) {
  const std::string scene = first_scene();
  const ScratchDirectory scratch;
  int64_t n = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    char name[64];
    std::snprintf(name, sizeof name, "kelm.%lld.wrl", static_cast<long long>(++n));
    failed += write_file(name, scene) ? 0 : 1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(scene.size()) * state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
}

bool write_all_of(int descriptor, const std::string& scene) {
  return write(descriptor, scene.data(), scene.size()) == static_cast<ssize_t>(scene.size());
}

void write_plain(benchmark::State& state) {
  time_plain_loop(state, [](const char* name, const std::string& scene) {
    char temporary[80];
    std::snprintf(temporary, sizeof temporary, ".%s.XXXXXX", name);
    const int descriptor = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return descriptor >= 0 && write_all_of(descriptor, scene) && close(descriptor) == 0 &&
           rename(temporary, name) == 0;
  });
}
BENCHMARK(write_plain)->Name("WriteSolutionFiles/plain")->Iterations(20000);

// The same with one change to the directory a file: a file without a name, written, then linked
// to its name, as kelm writes a file whose name is free.
void write_plain_linked(benchmark::State& state) {
  time_plain_loop(state, [](const char* name, const std::string& scene) {
    const int descriptor = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    const bool ok = write_all_of(descriptor, scene) &&
                    linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    return close(descriptor) == 0 && ok;
  });
}
BENCHMARK(write_plain_linked)->Name("WriteSolutionFiles/plain_linked")->Iterations(20000);

// The writer threads of a -vrml run, fed the first solution again and again as fast as they take
// it: the files a second that the search must not outrun for the run to keep its own pace.
struct RepeatedBoard {
  CellBoard board;
  int64_t times;
};

void list_repeated(const void* context, CellBoardSink emit, void* sink) {
  const auto& repeated = *static_cast<const RepeatedBoard*>(context);
  for (int64_t k = 0; k < repeated.times; ++k) emit(repeated.board, sink);
}

void write_through_writers(benchmark::State& state) {
  const RepeatedBoard repeated{first_cell_board(), 20000};
  const std::vector<Cube> cells = box_of(BOX_X, BOX_Y, BOX_Z);
  const ScratchDirectory scratch;
  SolutionFiles files([](const char*, int) {});
  for (auto _ : state)
    write_cell_solution_files(cells, PIECE_COUNT, list_repeated, &repeated, files);
  state.SetItemsProcessed(repeated.times * state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(first_scene().size()) * repeated.times *
                          state.iterations());
  state.counters["failed"] = files.failed;
}
BENCHMARK(write_through_writers)
    ->Name("WriteSolutionFiles/writers")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
