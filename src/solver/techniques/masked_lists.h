#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "solver/count_state.h"

// The masked lists: which placements of a list (MaskedList in puzzle_tables.h: the anchor lists,
// the pair lists) fit the occupancy and are of a kind left, as a mask. Each probe of a list reads
// six bits of the occupancy or of the kinds used up and picks the row of its pattern, which holds
// the placements that need none of the pattern's set bits; the probes together read every bit a
// placement of the list needs, so the AND of their rows is exactly the placements that fit. The
// AND of a few rows costs less than a test of each placement, and has no branch on one whose
// outcome no predictor guesses. Off (tables without probes, CountForm::unmasked), each placement
// is tested for itself.

// The words a probe may read (see ProbeSource), by source.
template <typename Cells>
struct ProbeWords {
  Cells read[PROBE_SOURCES];
};

template <typename Cells>
[[gnu::always_inline]] inline ProbeWords<Cells> probe_words(const Counter<Cells>& s,
                                                            Cells occupied) {
  return {{occupied, ~s.free_kinds, 0}};
}

// The row of a list's probe k for the words it reads.
template <typename Cells>
[[gnu::always_inline]] inline const uint64_t* probe_row(const Counter<Cells>& s,
                                                        const MaskedList& list, uint32_t k,
                                                        const ProbeWords<Cells>& words) {
  const Probe& p = s.t.probes[list.first_probe + k];
  return s.t.fit_masks.data() + p.masks +
         bits_at(words.read[p.source], p.shift, PROBE_BITS) * list.words();
}

// Word w of the mask of a list without probes: each placement tested.
template <typename Cells>
[[gnu::always_inline]] inline uint64_t tested_word(const Counter<Cells>& s, const MaskedList& list,
                                                   Cells occupied, uint32_t w) {
  const FilledPiece<Cells>* listed = s.t.listed.data() + list.first;
  const uint32_t end = std::min(list.size, (w + 1) * 64);
  uint64_t word = 0;
  for (uint32_t j = w * 64; j < end; ++j)
    if ((listed[j].cells & occupied) == 0 && (s.free_kinds >> listed[j].kind & 1) != 0)
      word |= uint64_t{1} << (j % 64);
  return word;
}

// The placements of a list that fit the occupancy and are of a kind left, as a mask (its first
// KEPT_MASK_WORDS words), and how many they are.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline int32_t fit_mask(Counter<Cells>& s, const MaskedList& list,
                                               Cells occupied, uint64_t* mask) {
  const uint32_t words = list.words();
  if constexpr (FORM == CountForm::unmasked) {
    int32_t fits = 0;
    for (uint32_t w = 0; w < words; ++w) {
      const uint64_t word = tested_word(s, list, occupied, w);
      if (w < KEPT_MASK_WORDS) mask[w] = word;
      fits += bit_count(word);
    }
    return fits;
  }
  const ProbeWords<Cells> read = probe_words(s, occupied);
  if (words == 1) {
    uint64_t fits = ~uint64_t{0};
    for (uint32_t k = 0; k < list.probes; ++k) fits &= *probe_row(s, list, k, read);
    mask[0] = fits;
    return bit_count(fits);
  }
  if (words <= KEPT_MASK_WORDS) {
    // The rows POCKET_LANES words at a time from their start, past the end of a short one (those
    // words are never read): two vectors hold any mask kept.
    Lanes low = ~Lanes{};
    Lanes high = ~Lanes{};
    Lanes row;
    if (words <= POCKET_LANES)
      for (uint32_t k = 0; k < list.probes; ++k) {
        std::memcpy(&row, probe_row(s, list, k, read), sizeof row);
        low &= row;
      }
    else
      for (uint32_t k = 0; k < list.probes; ++k) {
        const uint64_t* at = probe_row(s, list, k, read);
        std::memcpy(&row, at, sizeof row);
        low &= row;
        std::memcpy(&row, at + POCKET_LANES, sizeof row);
        high &= row;
      }
    std::memcpy(mask, &low, sizeof low);
    std::memcpy(mask + POCKET_LANES, &high, sizeof high);
    int32_t fits = 0;
    for (uint32_t w = 0; w < words; ++w) fits += bit_count(mask[w]);
    return fits;
  }
  // Word by word, each in a register.
  for (uint32_t k = 0; k < list.probes; ++k) s.rows[k] = probe_row(s, list, k, read);
  int32_t fits = 0;
  for (uint32_t w = 0; w < words; ++w) {
    uint64_t word = ~uint64_t{0};
    for (uint32_t k = 0; k < list.probes; ++k) word &= s.rows[k][w];
    if (w < KEPT_MASK_WORDS) mask[w] = word;
    fits += bit_count(word);
  }
  return fits;
}

// Word w of a list's mask, made again from its probes. Out of line, in a file of its own, so that
// it is called with its four arguments as they stand: split into the fields it reads, they would
// be more than the registers hold, and a call with arguments on the stack makes the recursion
// realign its frame at every level.
template <typename Cells>
uint64_t masked_word(const Counter<Cells>& s, const MaskedList& list, Cells occupied, uint32_t w);

// Word w of fit_mask's mask, made again.
template <CountForm FORM, typename Cells>
[[gnu::always_inline]] inline uint64_t mask_word(const Counter<Cells>& s, const MaskedList& list,
                                                 Cells occupied, uint32_t w) {
  if constexpr (FORM == CountForm::unmasked) return tested_word(s, list, occupied, w);
  return masked_word(s, list, occupied, w);
}
