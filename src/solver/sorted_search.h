#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pieces/orientations.h"
#include "solver/box.h"
#include "solver/ordered_search.h"

// The solutions of search_solutions, in its order and with its boards and placements, found by
// the packing search (which has no order of its own) and sorted.
//
// The order of search_solutions is the lexicographic order of a solution's twelve (piece,
// orientation) pairs, taken depth by depth; and the piece at depth d is the one whose lowest cell
// is the d-th lowest of the twelve, so that key is a function of the finished packing alone. The
// search is split into the subtrees below its first placement (below its first three for the
// first of them, so that the first solution comes at once); each subtree's packings are listed,
// their keys sorted, and the solutions reported in that order, on the calling thread.
//
// Tables whose packings are not exactly the ordered search's solutions (pieces that leave cells
// empty or are not face-connected, orientations whose first cube is not their lowest or that
// repeat a shape) are searched by search_solutions itself.

// Built once from a prepared table, which it borrows and which must outlive it; read-only, so
// several threads may search with one.
struct SortedSearchTables;
struct SortedSearchTablesFree {
  void operator()(const SortedSearchTables* tables) const;
};
using SortedSearchTablesHolder = std::unique_ptr<const SortedSearchTables, SortedSearchTablesFree>;
SortedSearchTablesHolder make_sorted_search_tables(const OrientationTable prepared);

// The most solutions of one subtree sorted at a time; a larger subtree is split into the
// subtrees below its next placement. Every subtree of the built-in set's first placement fits.
constexpr std::size_t SORTED_SUBTREE_KEYS = std::size_t{1} << 16;

// As search_solutions over the tables' prepared table: solutions with a piece of [from, to) on
// the first cell, in the order, and with the arguments, that search_solutions reports them. The
// key buffer (`capacity` keys) is allocated before the search starts; nothing else is. It stops
// without further callbacks once stop_requested(). Adds to run_progress().done as it finishes
// each subtree below the first placement, in the units of sorted_search_work.
void sorted_search_solutions(const SortedSearchTables& tables, SolutionCallback callback,
                             void* context, int32_t from, int32_t to,
                             std::size_t capacity = SORTED_SUBTREE_KEYS);
// The work units that sorted_search_solutions(tables, ..., from, to) adds to run_progress().done
// by the time it returns (unless stopped), for a caller to plan beforehand.
uint64_t sorted_search_work(const SortedSearchTables& tables, int32_t from, int32_t to);
// The same for a prepared table, with tables of its own, its work planned first.
void sorted_search_solutions(const OrientationTable prepared, SolutionCallback callback,
                             void* context, int32_t from, int32_t to);

// As search_subtree: the solutions below the first `length` placements of a path, sorted as a
// whole (or in subtrees below it, when they outnumber `capacity`). Adds nothing to run_progress().
void sorted_search_subtree(const SortedSearchTables& tables, SolutionCallback callback,
                           void* context, const Placement* prefix, int32_t length,
                           std::size_t capacity = SORTED_SUBTREE_KEYS);

// Room for the keys of one subtree, made before a search so that a thread searching many subtrees
// one after another allocates nothing while it searches.
struct SortedKeyBuffer;
struct SortedKeyBufferFree {
  void operator()(SortedKeyBuffer* buffer) const;
};
using SortedKeyBufferHolder = std::unique_ptr<SortedKeyBuffer, SortedKeyBufferFree>;
SortedKeyBufferHolder make_sorted_key_buffer(std::size_t capacity = SORTED_SUBTREE_KEYS);

// The same with the caller's key buffer, which one search at a time may use; allocates nothing
// (for a table that sorts_solutions; others go to search_subtree).
void sorted_search_subtree(const SortedSearchTables& tables, SolutionCallback callback,
                           void* context, const Placement* prefix, int32_t length,
                           SortedKeyBuffer& buffer);

// True when the tables list and sort, false when they leave the table to search_solutions.
bool sorts_solutions(const SortedSearchTables& tables);
