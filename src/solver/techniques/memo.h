#pragma once

#include <cstdint>

#include "solver/count_state.h"

// The memo of the count (PuzzleCountMemo<Cells> in puzzle_search.h): a node MEMO_PIECES_LEFT pieces
// above the leaves whose state, the occupancy and the kinds left, a searching thread has counted
// before is counted at once from its slot. Sound only where the count below a node is a function
// of that state: every kind a single piece (a kind of several has a count of pieces left that the
// state does not hold), no class test (whose verdict depends on the path's pieces above), at most
// 32 kinds (the slot's word of kinds). Off, make_count_memo gives an empty memo.

// The memo holds the nodes with this many pieces left, in 2^MEMO_SLOT_BITS slots of 16 bytes
// (256 KiB a searching thread). Fewer pieces left are met more often but each saves less; more
// slots cost more in cache misses and clearing than their hits save.
constexpr int32_t MEMO_PIECES_LEFT = 4;
constexpr int32_t MEMO_SLOT_BITS = 14;

// The memo's slot of the node's state.
template <typename Cells>
[[gnu::always_inline]] inline typename PuzzleCountMemo<Cells>::Slot* memo_slot(
    const Counter<Cells>& s, Cells occupied) {
  const uint64_t key = folded(occupied) ^ (s.free_kinds * 0xc2b2ae3d27d4eb4fU);
  return s.memo + ((key * 0x9e3779b97f4a7c15U) >> s.memo_shift);
}
