// The ordered search against the reference search on tables made from the built-in pieces: the
// input picks up to three orientations of each piece, in any order, and may take the last cube off
// some pieces, so that the box is no longer filled and the fill-only pruning must stay off. The
// two must report the same solutions in the same order; the packing search, in every form the
// CPU runs, the same number per first piece (none for a table it does not take); and the sorted
// search the same solutions in the same order, with subtrees sorted whole and split into subtrees
// of two solutions at most. Three orientations a piece keep each search to a moment.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "solver/cpu_form.h"
#include "solver/ordered_search.h"
#include "solver/packing_search.h"
#include "solver/reference_search.h"
#include "solver/sorted_search.h"
#include "solver_support.h"

namespace {

constexpr int32_t PICKS = 3;
constexpr std::size_t SHORTEN_BYTES =
    std::size_t{PICKS} * PIECE_COUNT;  // where the two shortening bytes start
constexpr std::size_t INPUT_BYTES = SHORTEN_BYTES + 2;

struct Found {
  Board board;
  std::vector<Placement> placements;
  bool operator==(const Found&) const = default;
};

void collect(const Board& board, const Placement* placements, void* context) {
  static_cast<std::vector<Found>*>(context)->push_back(
      {board, std::vector<Placement>(placements, placements + PIECE_COUNT)});
}

OrientationTable prepared_builtin() {
  static const OrientationTableHolder prepared = prepared_builtin_table();
  return prepared.get();
}

// Piece i keeps the orientations named by bytes [PICKS i, PICKS (i + 1)) of the input (a byte
// names orientation byte mod (n + 1); n names none, and repeats are left out); bit i of the next
// two bytes takes its last cube off, and their top four bits pick the packing search's CPU form.
OrientationTable picked_table(const uint8_t* data) {
  const OrientationTable builtin = prepared_builtin();
  const unsigned shorten = data[SHORTEN_BYTES] | unsigned{data[SHORTEN_BYTES + 1]} << 8;
  auto table = new PieceList[PIECE_COUNT + 1];
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    const int32_t n = list_length(builtin[i]);
    std::vector<int32_t> picked;
    for (int32_t k = 0; k < PICKS; ++k) {
      const int32_t j = data[PICKS * i + k] % (n + 1);
      if (j < n && std::find(picked.begin(), picked.end(), j) == picked.end()) picked.push_back(j);
    }
    table[i] = new Piece*[picked.size() + 1];
    for (std::size_t k = 0; k < picked.size(); ++k) {
      const Piece& source = *builtin[i][picked[k]];
      auto piece = new Piece(source.count - ((shorten >> i & 1) != 0 ? 1 : 0));
      for (int32_t c = 0; c < piece->count; ++c) *piece->cubes[c] = *source.cubes[c];
      table[i][k] = piece;
    }
    table[i][picked.size()] = nullptr;
  }
  table[PIECE_COUNT] = nullptr;
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < INPUT_BYTES) return 0;
  const OrientationTableHolder table(picked_table(data));
  std::vector<Found> ordered, reference;
  const SearchStats ordered_stats =
      search_solutions_measured(table.get(), collect, &ordered, 0, PIECE_COUNT);
  const SearchStats reference_stats =
      reference_search_solutions(table.get(), collect, &reference, 0, PIECE_COUNT);
  if (ordered != reference) std::abort();
  if (ordered_stats.solutions != ordered.size() || ordered_stats.nodes > reference_stats.nodes)
    std::abort();
  std::vector<uint64_t> per_first(PIECE_COUNT, 0);
  if (packing_search_takes(table.get()))
    for (const Found& f : ordered) ++per_first[static_cast<std::size_t>(f.placements[0].piece)];
  const auto forms = runnable_cpu_forms();
  const CpuForm form = forms[(data[SHORTEN_BYTES + 1] >> 4) % forms.size()];
  const auto tables = make_packing_tables(table.get(), form);
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    if (count_packings_first(*tables, i) != per_first[static_cast<std::size_t>(i)]) std::abort();
  const auto sorted_tables = make_sorted_search_tables(table.get());
  for (const std::size_t capacity : {SORTED_SUBTREE_KEYS, std::size_t{2}}) {
    std::vector<Found> sorted;
    sorted_search_solutions(*sorted_tables, collect, &sorted, 0, PIECE_COUNT, capacity);
    if (sorted != ordered) std::abort();
  }
  return 0;
}
