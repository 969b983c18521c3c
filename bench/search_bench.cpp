// Side-by-side measurements of the search.
//   Sample/ordered, Sample/reference: the same fixed sample of subtrees (every 100th below the
//     first two placements, about 1 % of the tree), so the two can be compared in seconds; the
//     reference search needs most of an hour for the whole tree.
//   Sample/sorted: the same sample as the sorted list makes it (packing search, then sort).
//   FirstPiece/i: the whole subtree with piece i on the first cell, as one parallel worker runs it.
//   Sample/packing/F, PackingFirstPiece/i/F, PackingCount/F: the count-only packing search in CPU
//     form F (0 baseline, 1 avx2, 2 pext; forms this CPU cannot run are skipped) on the same
//     sample, on each first piece, and on the whole puzzle at once.
// Counters: nodes (levels entered) and solutions, per iteration.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/solution_files.h"
#include "run/enumerate.h"
#include "solver/cpu_form.h"
#include "solver/ordered_search.h"
#include "solver/packing_search.h"
#include "solver/reference_search.h"
#include "solver/sorted_search.h"
#include "solver_support.h"
#include "vrml/scene_texts.h"
#include "vrml/vrml_writer.h"

namespace {

void ignore_solution(const Board&, const Placement*, void*) {}

OrientationTable prepared_table() {
  static const OrientationTableHolder table = prepared_builtin_table();
  return table.get();
}

const std::vector<std::vector<Placement>>& sample() {
  static const auto chosen = [] {
    const auto all = subtree_roots(prepared_table(), 2);
    std::vector<std::vector<Placement>> every_100th;
    for (std::size_t k = 0; k < all.size(); k += 100) every_100th.push_back(all[k]);
    return every_100th;
  }();
  return chosen;
}

template <SearchStats (*Search)(const OrientationTable, SolutionCallback, void*, const Placement*,
                                int32_t)>
void sample(benchmark::State& state) {
  SearchStats total;
  for (auto _ : state) {
    total = {};
    for (const auto& prefix : sample()) {
      const SearchStats stats =
          Search(prepared_table(), ignore_solution, nullptr, prefix.data(), 2);
      total.nodes += stats.nodes;
      total.solutions += stats.solutions;
    }
  }
  state.counters["subtrees"] = static_cast<double>(sample().size());
  state.counters["nodes"] = static_cast<double>(total.nodes);
  state.counters["solutions"] = static_cast<double>(total.solutions);
}
BENCHMARK(sample<search_subtree>)->Name("Sample/ordered")->Unit(benchmark::kMillisecond);

// The same sample, listed by the packing search and sorted into the ordered search's order.
void sample_sorted(benchmark::State& state) {
  const auto tables = make_sorted_search_tables(prepared_table());
  uint64_t solutions = 0;
  const auto count = [](const Board&, const Placement*, void* context) {
    ++*static_cast<uint64_t*>(context);
  };
  for (auto _ : state) {
    solutions = 0;
    for (const auto& prefix : sample())
      sorted_search_subtree(*tables, count, &solutions, prefix.data(), 2);
  }
  state.counters["subtrees"] = static_cast<double>(sample().size());
  state.counters["solutions"] = static_cast<double>(solutions);
}
BENCHMARK(sample_sorted)->Name("Sample/sorted")->Unit(benchmark::kMillisecond);

BENCHMARK(sample<reference_search_subtree>)
    ->Name("Sample/reference")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void first_piece(benchmark::State& state) {
  const auto piece = static_cast<int32_t>(state.range(0));
  SearchStats stats;
  for (auto _ : state)
    // cppcheck-suppress useStlAlgorithm ; one search per iteration, kept for its counters
    stats = search_solutions_measured(prepared_table(), ignore_solution, nullptr, piece, piece + 1);
  state.counters["nodes"] = static_cast<double>(stats.nodes);
  state.counters["solutions"] = static_cast<double>(stats.solutions);
}
BENCHMARK(first_piece)
    ->Name("FirstPiece")
    ->DenseRange(0, 11)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

const PackingTables* packing_tables(benchmark::State& state, int64_t form_argument) {
  static std::map<CpuForm, PackingTablesHolder> made;
  const auto form = static_cast<CpuForm>(form_argument);
  const auto runnable = runnable_cpu_forms();
  if (std::find(runnable.begin(), runnable.end(), form) == runnable.end()) {
    state.SkipWithError("this CPU cannot run that form");
    return nullptr;
  }
  auto& tables = made[form];
  if (!tables) tables = make_packing_tables(prepared_table(), form);
  state.SetLabel(cpu_form_name(form));
  return tables.get();
}

void packing_sample(benchmark::State& state) {
  const PackingTables* tables = packing_tables(state, state.range(0));
  if (tables == nullptr) return;
  std::vector<std::array<uint64_t, PIECE_COUNT>> partial(sample().size());
  for (std::size_t k = 0; k < sample().size(); ++k)
    path_cells(prepared_table(), sample()[k].data(), 2, partial[k].data());
  uint64_t solutions = 0;
  for (auto _ : state) {
    solutions = 0;
    for (const auto& cells : partial) solutions += count_packings(*tables, cells.data());
  }
  state.counters["subtrees"] = static_cast<double>(sample().size());
  state.counters["solutions"] = static_cast<double>(solutions);
}
BENCHMARK(packing_sample)->Name("Sample/packing")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void packing_first_piece(benchmark::State& state) {
  const PackingTables* tables = packing_tables(state, state.range(1));
  if (tables == nullptr) return;
  const auto piece = static_cast<int32_t>(state.range(0));
  uint64_t solutions = 0;
  // cppcheck-suppress useStlAlgorithm ; one search per iteration, kept for its counter
  for (auto _ : state) solutions = count_packings_first(*tables, piece);
  state.counters["solutions"] = static_cast<double>(solutions);
}
BENCHMARK(packing_first_piece)
    ->Name("PackingFirstPiece")
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1),
                   {static_cast<int64_t>(chosen_cpu_form())}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void packing_count(benchmark::State& state) {
  const PackingTables* tables = packing_tables(state, state.range(0));
  if (tables == nullptr) return;
  const uint64_t none[PIECE_COUNT] = {};
  uint64_t solutions = 0;
  // cppcheck-suppress useStlAlgorithm ; one search per iteration, kept for its counter
  for (auto _ : state) solutions = count_packings(*tables, none);
  state.counters["solutions"] = static_cast<double>(solutions);
}
BENCHMARK(packing_count)
    ->Name("PackingCount")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// Writing solution files alone: the first solution, again and again, as kelm.N.wrl in a scratch
// directory, so that the throughput of the scene writer and the file system shows without the
// search. WriteSolutionFiles/pieces writes each scene afresh from the pieces, /scenes puts it
// together from the run's texts as a -vrml run does, and /plain is the file system's own cost:
// a loop that creates, writes, closes and renames the same bytes, and nothing else, on one thread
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

Board first_board() {
  Board first{};
  search_subtree(
      prepared_table(),
      [](const Board& board, const Placement*, void* kept) { *static_cast<Board*>(kept) = board; },
      &first, FIRST_SOLUTION, 12);
  return first;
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

void write_scenes(benchmark::State& state) {
  const Board board = first_board();
  const SceneTexts texts(PIECE_COUNT);
  std::string scene;
  scene.reserve(texts.longest());
  const ScratchDirectory scratch;
  SolutionFiles files([](const char*, int) {});
  for (auto _ : state) write_solution_board(board, texts, scene, files);
  state.SetBytesProcessed(static_cast<int64_t>(scene.size()) * state.iterations());
  state.counters["failed"] = files.failed;
}
BENCHMARK(write_scenes)->Name("WriteSolutionFiles/scenes")->Iterations(20000);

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
  Board board;
  int64_t times;
};

void list_repeated(const void* context, SolutionCallback emit, void* sink) {
  const auto& repeated = *static_cast<const RepeatedBoard*>(context);
  for (int64_t k = 0; k < repeated.times; ++k) emit(repeated.board, nullptr, sink);
}

void write_through_writers(benchmark::State& state) {
  const RepeatedBoard repeated{first_board(), 20000};
  const ScratchDirectory scratch;
  SolutionFiles files([](const char*, int) {});
  for (auto _ : state) write_board_files(list_repeated, &repeated, files);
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
