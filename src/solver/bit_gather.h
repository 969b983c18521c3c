#pragma once

#include <bit>
#include <cstdint>

#include "solver/box.h"

// Gathering the bits of a cell set that lie at a fixed mask's bits into a small index, as the
// packing search reads its tables by the occupancy of a few cells. Three ways give one result:
// gather_bits, the plain loop that defines it; Compress, a mask's shift-and-mask steps worked out
// once; and pext, one instruction on CPUs that have it.

// The bits of x at the set bits of mask, packed from bit 0 up in the order of the mask's bits.
inline uint32_t gather_bits(Cells x, Cells mask) {
  uint64_t packed = 0;
  for (uint32_t k = 0; mask != 0; mask &= mask - 1, ++k)
    packed |= (x >> std::countr_zero(mask) & 1) << k;
  return static_cast<uint32_t>(packed);
}

// gather_bits for one fixed mask, as Hacker's Delight's compress does it: six steps that move
// parts of the bits down by 1, 2, 4, ... 32 places. What moves at each step depends on the mask
// alone, so it is worked out once. The result is below 1 << popcount(mask).
struct Compress {
  Cells mask = 0;
  Cells moves[6] = {};

  Compress() = default;
  explicit Compress(Cells m) : mask(m) {
    Cells rest = m;
    Cells zeros_right = ~m << 1;  // bit k: a zero of the mask lies below bit k, not yet moved past
    for (int32_t i = 0; i < 6; ++i) {
      // Bit k of odd: an odd number of those zeros lies below bit k.
      Cells odd = zeros_right ^ (zeros_right << 1);
      odd ^= odd << 2;
      odd ^= odd << 4;
      odd ^= odd << 8;
      odd ^= odd << 16;
      odd ^= odd << 32;
      moves[i] = odd & rest;
      rest = (rest ^ moves[i]) | (moves[i] >> (1 << i));
      zeros_right &= ~odd;
    }
  }
  uint32_t operator()(Cells x) const {
    x &= mask;
    for (int32_t i = 0; i < 6; ++i) {
      const Cells t = x & moves[i];
      x = (x ^ t) | (t >> (1 << i));
    }
    return static_cast<uint32_t>(x);
  }
};

#if defined(__x86_64__)
// gather_bits in one instruction, for CPUs with BMI2 only (cpu_form.h says which). Written out in
// assembly so that it needs no target option where it is compiled.
inline uint32_t pext(Cells x, Cells mask) {
  Cells packed;
  asm("pextq %2, %1, %0" : "=r"(packed) : "r"(x), "rm"(mask));
  return static_cast<uint32_t>(packed);
}
#endif
