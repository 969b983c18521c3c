#pragma once

#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "solver/box.h"

// The parts a parallel count is split into, made on the calling thread before any worker starts,
// so that slots only take parts and search them.
//
// A count without lines is split by the pieces with the fewest placements (the packing search's
// lead pieces among them): every way of placing those three pieces that leaves no cell without
// an empty neighbour is one part, searched by count_packings. Every packing holds its three pieces
// in exactly one such way, so the parts' counts add up to the count. Parts are small (the built-in
// set's largest takes about 40 ms of 40 s), so the order they are taken in hardly matters.
//
// A count with lines is split along the ordered search: worker i's part of the search (piece i on
// the first cell) is cut into the subtrees below its first placements, and a subtree with more
// than its share of the work into the subtrees below its second placement. Taken in order, a
// worker's parts list its solutions in solution order.

// Three pieces with their cell masks; a count part.
constexpr int32_t COUNT_PART_PIECES = 3;
struct CountPart {
  Cells cells[COUNT_PART_PIECES];
};

struct CountParts {
  int32_t pieces[COUNT_PART_PIECES] = {};
  std::vector<CountPart> parts;
};

// The count parts of a prepared table whose packings fill the box (packing_search_takes).
CountParts make_count_parts(const OrientationTable prepared);

// A subtree of the ordered search: below the first `length` placements of `prefix`. Its weight,
// the paths a few levels below it, sizes it for progress and for the order parts are taken in.
constexpr int32_t LINE_PART_DEPTH = 2;
struct LinePart {
  Placement prefix[LINE_PART_DEPTH];
  int32_t length;
  int32_t worker;  // the piece on the first cell
  uint64_t weight;
};

// The parts of every worker, worker 0's first, each worker's in solution order. A subtree whose
// weight passes 1/split_share of the whole is cut below its second placement. Nothing for a table
// that is not searchable.
std::vector<LinePart> make_line_parts(const OrientationTable prepared, uint64_t split_share);
