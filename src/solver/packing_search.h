#pragma once

#include <cstdint>
#include <memory>

#include "pieces/orientations.h"
#include "solver/box.h"
#include "solver/cpu_form.h"
#include "solver/ordered_search.h"

// The packing search: it finds the packings of a prepared table that the ordered search
// (search_solutions) reports, each exactly once, but in an order of its own, chosen for speed
// rather than for the order of solution lines. It serves every run that needs the packings as a
// set: the count, and lists that are put in order afterwards.
//
// It takes the tables whose every packing fills the box (packing_search_takes); on any other table
// its searches give 0 and visit nothing, and callers use the ordered search. A partial or complete
// packing is given as one cell mask per piece, bit x + 3y + 12z for cell (x, y, z), 0 for a piece
// not on the board.
//
// Every search below allocates nothing, returns promptly (well under a second) once
// stop_requested() is true, with a count that is then short, and may run on several threads over
// one PackingTables at a time.

// True for a searchable table whose every packing fills the box: each piece's orientations hold
// the same number of at least two distinct, face-connected cubes, sixty in all.
bool packing_search_takes(const OrientationTable table);

// Built once from a prepared table (prepare_orientation_table); read-only afterwards, shared by
// threads. It keeps nothing of the table, which may be freed before it.
struct PackingTables;
struct PackingTablesFree {
  void operator()(const PackingTables* tables) const;
};
using PackingTablesHolder = std::unique_ptr<const PackingTables, PackingTablesFree>;
PackingTablesHolder make_packing_tables(const OrientationTable prepared);
// The same, searched in the given form (one of runnable_cpu_forms()) rather than the chosen one.
PackingTablesHolder make_packing_tables(const OrientationTable prepared, CpuForm form);

// A partial packing: cells[i] is the cell mask of piece i (bit x + 3y + 12z, as in box.h),
// 0 when piece i is free. A visitor is called once per complete packing with its PIECE_COUNT
// masks, which are valid during the call only, on the searching thread.
using PackingVisitor = void (*)(const uint64_t* cells, void* context);

// The completions of a partial packing: the packings that place every free piece and keep the
// placed ones where they are. A partial packing whose masks are not placements of their pieces,
// or overlap, has none.
uint64_t count_packings(const PackingTables& tables, const uint64_t* cells);
// The same, each one visited (any order), returns the count.
uint64_t list_packings(const PackingTables& tables, const uint64_t* cells, PackingVisitor visitor,
                       void* context);
// Solutions in which piece first_piece covers cell (0,0,0): the count of the ordered search over
// the range [first_piece, first_piece + 1). The work done is added to run_progress().done as it
// finishes, in the units that packing_work_first() plans.
uint64_t count_packings_first(const PackingTables& tables, int32_t first_piece);
// The work units count_packings_first(tables, first_piece) adds to run_progress().done by the
// time it returns (unless stopped), for a caller to add to run_progress().planned beforehand.
uint64_t packing_work_first(const PackingTables& tables, int32_t first_piece);

// All solutions, searched as one (faster than the twelve first pieces one after another, since
// no piece is forced onto cell (0,0,0)), with progress as count_packings_first reports it, in the
// units packing_work_all() plans.
uint64_t count_all_packings(const PackingTables& tables);
uint64_t packing_work_all(const PackingTables& tables);
