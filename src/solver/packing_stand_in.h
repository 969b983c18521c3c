#pragma once

// Temporary: the interface of the count-only packing search, answered by the ordered search, so
// that the sorted list can be built and tested before the packing search exists.

#include <cstdint>
#include <memory>

#include "pieces/orientations.h"

struct PackingTables {
  OrientationTable prepared;  // borrowed; outlives the tables
};

std::unique_ptr<const PackingTables> make_packing_tables(const OrientationTable prepared);

// cells[i]: cell mask of piece i (bit x + 3y + 12z), 0 when piece i is free.
using PackingVisitor = void (*)(const uint64_t* cells, void* context);

// Every packing that extends the pieces already placed in `cells`; returns their count. The
// placed pieces must be the first of an ordered-search path.
uint64_t list_packings(const PackingTables& tables, const uint64_t* cells, PackingVisitor visitor,
                       void* context);
