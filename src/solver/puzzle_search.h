#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/puzzle_tables.h"
#include "solver/solution_count.h"

// The two searches of a general puzzle, over its tables (puzzle_tables.h, which says what one
// solution of a class is).
//
// The ordered search lists: it fills the first empty cell in scan order at every level, trying
// the free pieces in file order (a piece only after the lower-numbered pieces of its kind) and
// each piece's orientations in generation order. Its order is the order of solution lines and
// files.
//
// The counting search has no order: it places P on its representatives first, then the
// tables' constrained kinds in all their placements, then branches on the first
// empty cell (the placements that fit found as a mask, from the occupancy of the cells they
// cover: MaskedList in puzzle_tables.h), or on a cell with fewer fits, over every placement of
// every free kind that covers it: in a box more than a layer thick, a cell with at most two
// empty neighbours (its fits counted from its pocket list, puzzle_tables.h), in a flat box a
// cell with a single empty neighbour; and it counts the last two pieces instead of descending: a
// fit on the first empty cell and what it leaves. Identical pieces are one kind with a count, so
// each filling is met once. Given a memo (PuzzleCountMemo), it counts a node four pieces above
// the leaves whose state it has counted before from the memo.
//
// Both cut a branch whose empty cells can no longer be filled (regions_can_fill; the count looks
// only at the region of the piece it places, and only while more than three pieces are left, two
// in flat boxes), check a stop request (stop.h) near the root and before every solution, and
// allocate nothing once started; their recursion is at most 65 levels of a few hundred bytes
// each.

// Called once per listed solution, on the searching thread: placements[d] is the piece the
// ordered search put at depth d and its orientation, cells[d] the cell bits it covers. Valid
// during the call only.
using PuzzleSolutionCallback = void (*)(const Placement* placements, const Cells* cells,
                                        void* context);

// The tables of a count without lines: those for counting, with P the piece of the narrowest tree
// near its top of those of nearly the fewest orbits (counting_candidates, where the tree is wide
// enough for the choice to pay), and placed right after P the kind that random descents of its
// tree most often find with no room left, where one stands out so (the same descents for the same
// puzzle). The count is the same either way.
std::unique_ptr<const PuzzleTables> make_count_tables(const Puzzle& puzzle);

// The tables of a list: those for listing, led by their constrained kinds where they have any
// (choose_constrained), and elsewhere by the kind that the descents of make_count_tables single
// out, if they do (the 12-piece cube: 0.65 times the time; the descents' kind in place of the
// constrained ones listed 3x4x5 in 3 times the time). The lead only orders the search below P:
// the solutions listed are the same either way.
std::unique_ptr<const PuzzleTables> make_list_tables(const Puzzle& puzzle);

// Lists the solutions, one of each class, with piece `first_piece` on the first cell (every
// solution for -1), in the order of the ordered search.
void list_puzzle_solutions(const PuzzleTables& tables, int32_t first_piece,
                           PuzzleSolutionCallback callback, void* context);

// Counts the classes whose listed solution has `first_piece` on the first cell (every class for
// -1): the number of callbacks list_puzzle_solutions would make.
SolutionCount count_puzzle_solutions(const PuzzleTables& tables, int32_t first_piece);

// The counting search cut into parts to be counted one by one, in any order and on any thread:
// the paths below which count_puzzle_solutions(tables, -1) searches on, so the parts' counts add
// up to its count. Part i's path is paths[ends[i - 1], ends[i]) (from 0 for the first), the
// pieces placed depth by depth.
struct PuzzleCountParts {
  std::vector<FilledPiece> paths;
  std::vector<std::size_t> ends;
};

// Splits the count as many levels below its roots as give at least `enough` parts, while a level
// more stays within `most`.
PuzzleCountParts split_puzzle_count(const PuzzleTables& tables, std::size_t enough,
                                    std::size_t most);

// What a searching thread's counts remember of the nodes they counted a few pieces above the
// leaves, by state (occupancy, kinds left): in a flat box the same state is often met again below
// other paths, and is then counted at once. A fixed number of slots, each holding the last state
// stored there; made before the count, used only with the tables it was made for, and by one
// thread at a time. Empty, and never read, where a node's count is not a function of its state
// (solutions tested for their class, a kind of several pieces, more than 32 kinds) and in boxes
// more than a layer thick, where states seldom come again.
struct PuzzleCountMemo {
  struct Slot {
    Cells occupied;
    uint32_t kinds;
    uint32_t count;
  };
  std::vector<Slot> slots;
};

// The memo for counts of the tables (empty where they have none).
PuzzleCountMemo make_count_memo(const PuzzleTables& tables);

// The classes counted below one part; allocates nothing. `memo`, where given, is from
// make_count_memo(tables).
SolutionCount count_puzzle_part(const PuzzleTables& tables, const PuzzleCountParts& parts,
                                std::size_t part, PuzzleCountMemo* memo = nullptr);

// A filling found by the counting search, on the searching thread: filled[0, piece_count) in the
// order that search placed them. Valid during the call only.
using PuzzleFillingSink = void (*)(const FilledPiece* filled, void* context);

// The fillings that the counting search counts below a path of `depth` searched placements
// without overlap (P, where free, and the constrained kinds placed first below it, as at the
// count's roots): one call each, in no order, of the classes' listed members only. Returns their
// number; allocates nothing. Ends early, with fewer calls, once stop_requested().
SolutionCount find_puzzle_fillings(const PuzzleTables& tables, const FilledPiece* path,
                                   int32_t depth, PuzzleFillingSink sink, void* context);

// The pieces that the ordered search may put on the first cell, ascending: the workers of a
// parallel count.
std::vector<int32_t> first_cell_pieces(const PuzzleTables& tables);
