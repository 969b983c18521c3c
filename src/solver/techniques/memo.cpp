#include "solver/techniques/memo.h"

#include <algorithm>

template <typename Cells>
PuzzleCountMemo<Cells> make_count_memo(const PuzzleTables<Cells>& tables) {
  PuzzleCountMemo<Cells> memo;
  const bool singles = std::all_of(tables.kind_count.begin(), tables.kind_count.end(),
                                   [](int32_t count) { return count == 1; });
  // In boxes more than a layer thick states seldom come again.
  const bool thick = tables.box_layout && !tables.flat;
  if (tables.techniques.memo && !tables.needs_test && singles && tables.kind_total <= 32 &&
      !thick && tables.piece_count > MEMO_PIECES_LEFT)
    memo.slots.assign(std::size_t{1} << MEMO_SLOT_BITS, {0, 0, 0});
  return memo;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_MEMO_FOR(Cells) \
  template PuzzleCountMemo<Cells> make_count_memo(const PuzzleTables<Cells>&);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_MEMO_FOR)
