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

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "files/solution_files.h"
#include "run/enumerate.h"
#include "solver/cpu_form.h"
#include "solver/ordered_search.h"
#include "solver/packing_search.h"
#include "solver/reference_search.h"
#include "solver/sorted_search.h"
#include "solver_support.h"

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
// search.
void write_files(benchmark::State& state) {
  struct First {
    PieceList pieces = nullptr;
  } first;
  HandlerContext keep{[](PieceList pieces, void* context) {
                        static_cast<First*>(context)->pieces = copy_piece_list(pieces);
                      },
                      &first};
  search_subtree(prepared_table(), forward_solution, &keep, FIRST_SOLUTION, 12);
  const PieceListHolder pieces(first.pieces);
  const auto directory = std::filesystem::temp_directory_path() / "kelm-write-bench";
  std::filesystem::create_directories(directory);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  SolutionFiles files([](const char*, int) {});
  for (auto _ : state) write_solution_file(pieces.get(), &files);
  std::filesystem::current_path(previous);
  const auto bytes = std::filesystem::file_size(directory / "kelm.1.wrl");
  std::filesystem::remove_all(directory);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["failed"] = files.failed;
}
BENCHMARK(write_files)->Name("WriteSolutionFiles")->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
