#include "solver/techniques/masked_lists.h"

template <typename Cells>
uint64_t masked_word(const Counter<Cells>& s, const MaskedList& list, Cells occupied, uint32_t w) {
  const ProbeWords<Cells> read = probe_words(s, occupied);
  uint64_t word = ~uint64_t{0};
  for (uint32_t k = 0; k < list.probes; ++k) word &= probe_row(s, list, k, read)[w];
  return word;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_MASKED_FOR(Cells) \
  template uint64_t masked_word(const Counter<Cells>&, const MaskedList&, Cells, uint32_t);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_MASKED_FOR)
