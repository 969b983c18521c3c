#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/puzzle_search.h"

// The solutions of list_puzzle_solutions, in its order and with its arguments, found by the
// counting search (which has no order of its own) and sorted.
//
// The order of the ordered search is the lexicographic order of the keys of filling_key, and a
// key is a function of the finished filling alone. So the ordered search is expanded a placement
// or a few deep into parts; the fillings below each part's path are found by the counting search
// (find_puzzle_fillings, which keeps one member of each class, the one the ordered search lists),
// keyed, the keys sorted, and the solutions reported in that order with the cells the ordered
// search gives them. A part with more solutions than the key buffer holds is split into the parts
// below its next placement, in order.

// Room for the keys of one part, made before a search so that a thread searching many parts one
// after another allocates nothing while it searches. One search at a time may use it.
struct PuzzleKeyBuffer;
struct PuzzleKeyBufferFree {
  void operator()(PuzzleKeyBuffer* buffer) const;
};
using PuzzleKeyBufferHolder = std::unique_ptr<PuzzleKeyBuffer, PuzzleKeyBufferFree>;

// The room of a key buffer when no capacity is given: about 1 MiB, the keys and their order.
constexpr std::size_t PUZZLE_KEY_BYTES = std::size_t{1} << 20;

// A buffer for `capacity` keys of the tables' solutions (0: as many as `bytes` hold).
template <typename Cells>
PuzzleKeyBufferHolder make_puzzle_key_buffer(const PuzzleTables<Cells>& tables,
                                             std::size_t capacity = 0,
                                             std::size_t bytes = PUZZLE_KEY_BYTES);

// As list_puzzle_solutions(tables, first_piece, callback, context): the same callbacks with the
// same arguments in the same order. Stops without further callbacks once stop_requested().
// Allocates its key buffer (`capacity` keys, 0 as above) before the search starts, nothing
// else; adds to run_progress().done as it finishes each part below the first placement, in the
// units of sorted_puzzle_work.
template <typename Cells>
void sorted_list_puzzle_solutions(const PuzzleTables<Cells>& tables, int32_t first_piece,
                                  PuzzleSolutionCallback<Cells> callback, void* context,
                                  std::size_t capacity = 0);

// The work units sorted_list_puzzle_solutions(tables, first_piece, ...) adds to
// run_progress().done by the time it returns (unless stopped), for a caller to plan beforehand.
template <typename Cells>
uint64_t sorted_puzzle_work(const PuzzleTables<Cells>& tables, int32_t first_piece);

// The ordered search cut into parts to be listed one by one, for listing in parallel. Part i is
// the subtree below the placements prefixes[ends[i - 1], ends[i]) (from 0 for the first), placed
// depth by depth from the first cell; its worker is the piece on the first cell, and its weight
// the paths of the ordered search a few levels below it, which sizes it. The parts come worker by
// worker, ascending, and each worker's in the ordered search's order, so that listing a worker's
// parts one after another lists its solutions in that order.
struct PuzzleListParts {
  std::vector<Placement> prefixes;
  std::vector<std::size_t> ends;
  std::vector<int32_t> worker;
  std::vector<uint64_t> weight;
  std::size_t size() const { return ends.size(); }
};

// The subtrees below each first placement, and a subtree weighing more than 1/split_share of
// the whole (0: none) cut into the subtrees below its next placement, again and again up to a few
// levels deep.
template <typename Cells>
PuzzleListParts split_puzzle_listing(const PuzzleTables<Cells>& tables, uint64_t split_share);

// Lists the solutions of one part as list_puzzle_solutions lists them, with the caller's key
// buffer; allocates nothing. Stops without further callbacks once stop_requested().
template <typename Cells>
void sorted_list_puzzle_part(const PuzzleTables<Cells>& tables, const PuzzleListParts& parts,
                             std::size_t part, PuzzleSolutionCallback<Cells> callback,
                             void* context, PuzzleKeyBuffer& buffer);

// The number of solutions sorted_list_puzzle_part lists for the part, found by the counting
// search alone (no keys, no sort). With `depth`, those below the first `depth` placements of the
// part's path: the parts that share them, together (a count below a short path keeps the count's
// own order of placing the pieces, and so its speed, better than many counts below long ones).
// Allocates nothing; returns early, with a smaller number, once stop_requested().
template <typename Cells>
SolutionCount count_puzzle_listing_part(const PuzzleTables<Cells>& tables,
                                        const PuzzleListParts& parts, std::size_t part,
                                        int32_t depth = MAX_PUZZLE_PIECES<Cells>);
