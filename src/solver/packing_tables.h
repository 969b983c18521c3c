#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "solver/bit_gather.h"
#include "solver/box.h"
#include "solver/cpu_form.h"

// The tables of the packing search (packing_search.h), private to the solver layer: what they
// hold and the promises the search reads them by. Built once, before any search, and only read
// afterwards.

constexpr int32_t PACKING_WINDOW = 13;  // the cells an estimate looks at
constexpr int32_t PACKING_FILTER = 4;   // the cells the placement lists are filtered by
constexpr int32_t FILTER_PATTERNS = 1 << PACKING_FILTER;
constexpr int32_t LEAD_PIECES = 2;
constexpr uint8_t MOST_ESTIMATED = 255;

struct PackingTables {
  bool takes = false;
  CpuForm form = CpuForm::baseline;
  // The placements of piece i whose first cube is their lowest cell, in scan order of that cell
  // and then in orientation order: placements[piece_begin[i] .. piece_begin[i + 1]).
  std::vector<Cells> placements;
  uint32_t piece_begin[PIECE_COUNT + 1] = {};
  // The pieces with the fewest placements, fewest first, placed before any other.
  int32_t leads[LEAD_PIECES] = {};
  // Per cell c: the PACKING_WINDOW other cells that c's placements cover most, and the
  // PACKING_FILTER cells that they cover most of all.
  Cells window[BOX_CELLS] = {};
  Cells filter[BOX_CELLS] = {};
  Compress window_compress[BOX_CELLS];  // gather_bits(x, window[c]) is window_compress[c](x)
  Compress filter_compress[BOX_CELLS];
  // estimate[c][w]: the placements that cover c and none of the window cells packed in w (the
  // bits of window[c], from its lowest cell up), MOST_ESTIMATED for that many or more.
  std::vector<std::array<uint8_t, 1 << PACKING_WINDOW>> estimate;
  // The placements of piece i that cover cell c and none of the filter cells packed in p:
  // covering[covering_begin[c][i][p] .. covering_begin[c][i][p + 1]).
  std::vector<Cells> covering;
  uint32_t covering_begin[BOX_CELLS][PIECE_COUNT][FILTER_PATTERNS + 1] = {};
};

// Fills the tables of a prepared table that packing_search_takes, and sets `takes`.
void fill_packing_tables(PackingTables& tables, const OrientationTable prepared);
