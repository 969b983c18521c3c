#include "solver/techniques/masked_lists.h"

uint64_t masked_word(const Counter& s, const MaskedList& list, Cells occupied, uint32_t w) {
  const ProbeWords read = probe_words(s, occupied);
  uint64_t word = ~uint64_t{0};
  for (uint32_t k = 0; k < list.probes; ++k) word &= probe_row(s, list, k, read)[w];
  return word;
}
