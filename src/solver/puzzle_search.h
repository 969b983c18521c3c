#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/puzzle_tables.h"
#include "solver/solution_count.h"
#include "solver/techniques.h"

// How many times a worker's usual stack a search of tables of `Cells` needs: its recursion has a
// level per piece, as many as the cells at most, and each level holds sets of cells.
template <typename Cells>
constexpr std::size_t search_stack_times() {
  const auto words = static_cast<std::size_t>(CELL_BITS<Cells> / 64);
  return words * words;
}

// The two searches of a general puzzle, over its tables (puzzle_tables.h, which says what one
// solution of a class is).
//
// The ordered search lists (list_search.cpp): it fills the first empty cell in scan order at
// every level, trying the free pieces in file order (a piece only after the lower-numbered pieces
// of its kind) and each piece's orientations in generation order. Its order is the order of
// solution lines and files. It cuts a branch whose empty cells can no longer be filled
// (regions_can_fill, on the whole board), looks at the stop request in its first four levels and
// before every solution, and reports none once one is made.
//
// The counting search has no order (puzzle_search.cpp, the loop; techniques/, one file per
// technique, each with its switch in techniques.h): it places P on its representatives first,
// then the tables' lead in all its placements, then branches on one empty cell at a time, over
// every placement of every free kind that covers it, and counts the last two pieces at once.
// Where every piece is face-connected it cuts a child whose empty cells can no longer be filled,
// while more than three pieces are left in it (two in flat boxes): with pieces of two cubes or
// more by growing the parts of the placed piece's region alone, and on the whole board where
// those leave the answer open (techniques/region_cut.h). Identical pieces are one kind with a
// count, so each filling is met once. It looks at the stop request only in the first four levels
// below where it starts: a subtree below them is counted whole, and its solutions are counted (or
// given to a sink) without a further look. Both searches allocate nothing once started; their
// recursion is at most a level per piece and one more, of a few hundred bytes each (more for the
// wider sets of cells: search_stack_times).

// Called once per listed solution, on the searching thread: placements[d] is the piece the
// ordered search put at depth d and its orientation, cells[d] the cell bits it covers. Valid
// during the call only.
template <typename Cells>
using PuzzleSolutionCallback = void (*)(const Placement* placements, const Cells* cells,
                                        void* context);

// The tables of a count without lines: those for counting, with P the piece of the narrowest tree
// near its top of those of nearly the fewest orbits (techniques/orbits.h), and placed right after
// P the kind that random descents of its tree most often find with no room left, where one stands
// out so (techniques/lead.h; the same descents for the same puzzle). The count is the same either
// way, and with any of the techniques off.
template <typename Cells = uint64_t>
std::unique_ptr<const PuzzleTables<Cells>> make_count_tables(const Puzzle& puzzle,
                                                             const Techniques& techniques = {});

// The tables of a list: those for listing, led by their constrained kinds where they have any
// (choose_constrained), and elsewhere by the kind that the descents of make_count_tables single
// out, if they do. The lead only orders the search below P: the solutions listed are the same
// either way, and with any of the techniques off (`orbits` aside, which list tables keep: P
// decides which member of a class is listed).
template <typename Cells = uint64_t>
std::unique_ptr<const PuzzleTables<Cells>> make_list_tables(const Puzzle& puzzle,
                                                            const Techniques& techniques = {});

// Lists the solutions, one of each class, with piece `first_piece` on the first cell (every
// solution for -1), in the order of the ordered search.
template <typename Cells>
void list_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece,
                           PuzzleSolutionCallback<Cells> callback, void* context);

// Counts the classes whose listed solution has `first_piece` on the first cell (every class for
// -1): the number of callbacks list_puzzle_solutions would make.
template <typename Cells>
SolutionCount count_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece);

// The counting search cut into parts to be counted one by one, in any order and on any thread:
// the paths below which count_puzzle_solutions(tables, -1) searches on, so the parts' counts add
// up to its count. Part i's path is paths[ends[i - 1], ends[i]) (from 0 for the first), the
// pieces placed depth by depth.
template <typename Cells>
struct PuzzleCountParts {
  std::vector<FilledPiece<Cells>> paths;
  std::vector<std::size_t> ends;
};

// Splits the count as many levels below its roots as give at least `enough` parts, while a level
// more stays within `most`.
template <typename Cells>
PuzzleCountParts<Cells> split_puzzle_count(const PuzzleTables<Cells>& tables, std::size_t enough,
                                           std::size_t most);

// What a searching thread's counts remember of the nodes they counted a few pieces above the
// leaves, by state (occupancy, kinds left): in a flat box the same state is often met again below
// other paths, and is then counted at once (techniques/memo.h). A fixed number of slots, each
// holding the last state stored there; made before the count, used only with the tables it was
// made for, and by one thread at a time. Empty, and never read, where a node's count is not a
// function of its state (solutions tested for their class, a kind of several pieces, more than 32
// kinds), in boxes more than a layer thick, where states seldom come again, and with the memo
// switched off.
template <typename Cells>
struct PuzzleCountMemo {
  struct Slot {
    Cells occupied;
    uint32_t kinds;
    uint32_t count;
  };
  std::vector<Slot> slots;
};

// The memo for counts of the tables (empty where they have none).
template <typename Cells>
PuzzleCountMemo<Cells> make_count_memo(const PuzzleTables<Cells>& tables);

// The classes counted below one part; allocates nothing. `memo`, where given, is from
// make_count_memo(tables).
template <typename Cells>
SolutionCount count_puzzle_part(const PuzzleTables<Cells>& tables,
                                const PuzzleCountParts<Cells>& parts, std::size_t part,
                                PuzzleCountMemo<Cells>* memo = nullptr);

// A filling found by the counting search, on the searching thread: filled[0, piece_count) in the
// order that search placed them. Valid during the call only.
template <typename Cells>
using PuzzleFillingSink = void (*)(const FilledPiece<Cells>* filled, void* context);

// The fillings that the counting search counts below a path of `depth` searched placements
// without overlap (P, where free, and the constrained kinds placed first below it, as at the
// count's roots): one call each, in no order, of the classes' listed members only. Returns their
// number; allocates nothing. Once stop_requested(), it searches no further below the first levels
// under the lead, so it ends with fewer calls, though a subtree entered before is searched whole.
template <typename Cells>
SolutionCount find_puzzle_fillings(const PuzzleTables<Cells>& tables,
                                   const FilledPiece<Cells>* path, int32_t depth,
                                   PuzzleFillingSink<Cells> sink, void* context);

// The pieces, each the lowest-numbered of its kind, with a searched placement on the first cell,
// ascending: every listed solution has one of them there (a higher-numbered piece of a kind never
// comes before the lowest). The workers of a parallel list, one each, and the number of searching
// threads a parallel count takes when it is given none.
template <typename Cells>
std::vector<int32_t> first_cell_pieces(const PuzzleTables<Cells>& tables);
