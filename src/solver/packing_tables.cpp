#include "solver/packing_tables.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "solver/box_cells.h"

namespace {

// The cells other than `cell` that the masks cover most often, at most `count` of them, as a mask.
Cells most_covered(const std::vector<Cells>& masks, int32_t cell, int32_t count) {
  std::array<int32_t, BOX_CELLS> times{};
  for (const Cells mask : masks)
    for (Cells rest = mask & ~(Cells{1} << cell); rest != 0; rest &= rest - 1)
      ++times[static_cast<std::size_t>(std::countr_zero(rest))];
  std::array<int32_t, BOX_CELLS> order{};
  for (int32_t c = 0; c < BOX_CELLS; ++c) order[static_cast<std::size_t>(c)] = c;
  std::stable_sort(order.begin(), order.end(), [&times](int32_t a, int32_t b) {
    return times[static_cast<std::size_t>(a)] > times[static_cast<std::size_t>(b)];
  });
  Cells chosen = 0;
  for (int32_t k = 0; k < count && times[static_cast<std::size_t>(order[k])] > 0; ++k)
    chosen |= Cells{1} << order[static_cast<std::size_t>(k)];
  return chosen;
}

// A placement that covers w of the window cells fits every occupancy w' of them with w & w' = 0,
// that is every subset w' of ~w: count it at ~w, then add every entry into each of its subsets,
// one window bit at a time.
void fill_estimate(PackingTables& tables, int32_t cell, const std::vector<Cells>& masks) {
  constexpr uint32_t ALL = (uint32_t{1} << PACKING_WINDOW) - 1;
  std::vector<uint32_t> fitting(std::size_t{1} << PACKING_WINDOW, 0);
  for (const Cells mask : masks) ++fitting[~gather_bits(mask, tables.window[cell]) & ALL];
  for (uint32_t bit = 1; bit <= ALL; bit <<= 1)
    for (uint32_t w = 0; w <= ALL; ++w)
      if ((w & bit) == 0) fitting[w] += fitting[w | bit];
  auto& estimate = tables.estimate[static_cast<std::size_t>(cell)];
  for (uint32_t w = 0; w <= ALL; ++w)
    estimate[w] = static_cast<uint8_t>(std::min<uint32_t>(fitting[w], MOST_ESTIMATED));
}

void fill_covering(PackingTables& tables, int32_t cell) {
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    for (uint32_t p = 0; p < FILTER_PATTERNS; ++p) {
      tables.covering_begin[cell][i][p] = static_cast<uint32_t>(tables.covering.size());
      for (uint32_t k = tables.piece_begin[i]; k < tables.piece_begin[i + 1]; ++k) {
        const Cells mask = tables.placements[k];
        if ((mask >> cell & 1) != 0 && (gather_bits(mask, tables.filter[cell]) & p) == 0)
          tables.covering.push_back(mask);
      }
      tables.covering_begin[cell][i][p + 1] = static_cast<uint32_t>(tables.covering.size());
    }
}

// The fits whose first cube is their lowest cell: the placements the ordered search can make, so
// that both searches count the same exact covers of the box.
void take_placements(PackingTables& tables, const FitTable& fits) {
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    tables.piece_begin[i] = static_cast<uint32_t>(tables.placements.size());
    for (int32_t cell = 0; cell < BOX_CELLS; ++cell)
      for (const Fit* fit = fits.fits_begin(cell, i); fit != fits.fits_end(cell, i); ++fit)
        if (std::countr_zero(fit->cells) == cell) tables.placements.push_back(fit->cells);
  }
  tables.piece_begin[PIECE_COUNT] = static_cast<uint32_t>(tables.placements.size());
}

void choose_leads(PackingTables& tables) {
  std::array<int32_t, PIECE_COUNT> order{};
  for (int32_t i = 0; i < PIECE_COUNT; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&tables](int32_t a, int32_t b) {
    return tables.piece_begin[a + 1] - tables.piece_begin[a] <
           tables.piece_begin[b + 1] - tables.piece_begin[b];
  });
  std::copy(order.begin(), order.begin() + LEAD_PIECES, tables.leads);
}

}  // namespace

void fill_packing_tables(PackingTables& tables, const OrientationTable prepared) {
  tables.takes = true;
  {
    FitTable fits;
    fill_fit_table(prepared, fits);
    take_placements(tables, fits);
  }
  choose_leads(tables);
  tables.estimate.resize(BOX_CELLS);
  for (int32_t c = 0; c < BOX_CELLS; ++c) {
    std::vector<Cells> masks;
    std::copy_if(tables.placements.begin(), tables.placements.end(), std::back_inserter(masks),
                 [c](Cells mask) { return (mask >> c & 1) != 0; });
    tables.window[c] = most_covered(masks, c, PACKING_WINDOW);
    tables.filter[c] = most_covered(masks, c, PACKING_FILTER);
    tables.window_compress[c] = Compress(tables.window[c]);
    tables.filter_compress[c] = Compress(tables.filter[c]);
    fill_estimate(tables, c, masks);
    fill_covering(tables, c);
  }
}
