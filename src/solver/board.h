#pragma once

#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>

// A set of cells of a shape, a bit per cell, as many 64-bit words as the shape needs: one word
// (a plain uint64_t) for 64 cells or fewer, the compiler's 128-bit integer (Cells128) for 128,
// or WideCells<W>, W words, for up to 64 W. The engine is written once for any of them (a
// template on the cell type): the integers compile to their own instructions (a shift of the
// 128-bit one is a few of them, where a loop over words branches on the shift), and WideCells
// offers the same operators, so the code reads alike for all. Bit b of a WideCells is bit b % 64
// of word b / 64. The helpers below the class (lowest bit, population, a bit or a few bits at a
// position) are given for each.

template <std::size_t W>
struct WideCells {
  static_assert(W >= 2);
  std::array<uint64_t, W> word{};

  constexpr WideCells() = default;
  // The low word; the others 0. Implicit, as an integer converts to a uint64_t.
  // cppcheck-suppress noExplicitConstructor
  constexpr WideCells(uint64_t low) { word[0] = low; }  // NOLINT(google-explicit-constructor)

  constexpr bool operator==(const WideCells&) const = default;
  // Some order, for sorting sets of cells (not the order of their numbers). clang-tidy reads the
  // defaulted comparison's 0 as a null pointer.
  constexpr auto operator<=>(const WideCells&) const = default;  // NOLINT(modernize-use-nullptr)

  constexpr WideCells& operator&=(const WideCells& o) {
    for (std::size_t i = 0; i < W; ++i) word[i] &= o.word[i];
    return *this;
  }
  constexpr WideCells& operator|=(const WideCells& o) {
    for (std::size_t i = 0; i < W; ++i) word[i] |= o.word[i];
    return *this;
  }
  constexpr WideCells& operator^=(const WideCells& o) {
    for (std::size_t i = 0; i < W; ++i) word[i] ^= o.word[i];
    return *this;
  }
  friend constexpr WideCells operator&(WideCells a, const WideCells& b) { return a &= b; }
  friend constexpr WideCells operator|(WideCells a, const WideCells& b) { return a |= b; }
  friend constexpr WideCells operator^(WideCells a, const WideCells& b) { return a ^= b; }
  friend constexpr WideCells operator~(WideCells a) {
    // cppcheck-suppress useStlAlgorithm
    for (uint64_t& w : a.word) w = ~w;
    return a;
  }
  // a + n and a - n, carried through the words: with these, `~a + 1` (the lowest set bit of a as
  // a & (~a + 1)) and `a & (a - 1)` (a without its lowest set bit) read as for a word.
  friend constexpr WideCells operator+(WideCells a, uint64_t n) {
    for (std::size_t i = 0; i < W && n != 0; ++i) {
      a.word[i] += n;
      n = a.word[i] < n ? 1 : 0;
    }
    return a;
  }
  friend constexpr WideCells operator-(WideCells a, uint64_t n) {
    for (std::size_t i = 0; i < W && n != 0; ++i) {
      const uint64_t before = a.word[i];
      a.word[i] -= n;
      n = before < n ? 1 : 0;
    }
    return a;
  }
  // Shifts by 0 to 64 W - 1 bits, bits shifted out lost, as for a word.
  friend constexpr WideCells operator<<(const WideCells& a, int32_t n) {
    WideCells r;
    const auto whole = static_cast<std::size_t>(n / 64);
    const int32_t part = n % 64;
    for (std::size_t i = W; i-- > whole;) {
      r.word[i] = a.word[i - whole] << part;
      if (part != 0 && i > whole) r.word[i] |= a.word[i - whole - 1] >> (64 - part);
    }
    return r;
  }
  friend constexpr WideCells operator>>(const WideCells& a, int32_t n) {
    WideCells r;
    const auto whole = static_cast<std::size_t>(n / 64);
    const int32_t part = n % 64;
    for (std::size_t i = 0; i + whole < W; ++i) {
      r.word[i] = a.word[i + whole] >> part;
      if (part != 0 && i + whole + 1 < W) r.word[i] |= a.word[i + whole + 1] << (64 - part);
    }
    return r;
  }
};

__extension__ typedef unsigned __int128 Cells128;  // NOLINT(modernize-use-using)

// The number of bits of a set of cells: the most cells of a shape it holds.
template <typename Cells>
inline constexpr int32_t CELL_BITS = 64;
template <>
inline constexpr int32_t CELL_BITS<Cells128> = 128;
template <std::size_t W>
inline constexpr int32_t CELL_BITS<WideCells<W>> = static_cast<int32_t>(64 * W);

// The most cells of a shape: the widest set of cells the engine is built for.
constexpr int32_t MOST_CELLS = 256;
using WidestCells = WideCells<MOST_CELLS / 64>;

// The set of the one bit b.
template <typename Cells>
constexpr Cells cell_bit(int32_t b) {
  return Cells{1} << b;
}

// The index of the lowest set bit (CELL_BITS for none), of the lowest clear bit, the number of set
// bits, and bit b.
inline int32_t lowest_bit(uint64_t c) {
  return std::countr_zero(c);
}
inline int32_t lowest_clear_bit(uint64_t c) {
  return std::countr_one(c);
}
inline int32_t bit_count(uint64_t c) {
  return std::popcount(c);
}
inline bool has_bit(uint64_t c, int32_t b) {
  return (c >> b & 1) != 0;
}
// `count` bits (fewer than 64) from bit `shift` up, bits past the last read as 0.
inline uint64_t bits_at(uint64_t c, int32_t shift, int32_t count) {
  return c >> shift & ((uint64_t{1} << count) - 1);
}
// A word of the set's bits for a hash.
inline uint64_t folded(uint64_t c) {
  return c;
}

// The same of a Cells128: templates that take nothing but one, so that a narrower integer goes to
// the word's forms, not to these by a conversion that would make the call ambiguous.
template <std::same_as<Cells128> C>
int32_t lowest_bit(C c) {
  const auto low = static_cast<uint64_t>(c);
  return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<uint64_t>(c >> 64));
}
template <std::same_as<Cells128> C>
int32_t lowest_clear_bit(C c) {
  return lowest_bit(~c);
}
template <std::same_as<Cells128> C>
int32_t bit_count(C c) {
  return std::popcount(static_cast<uint64_t>(c)) + std::popcount(static_cast<uint64_t>(c >> 64));
}
template <std::same_as<Cells128> C>
bool has_bit(C c, int32_t b) {
  return (c >> b & 1) != 0;
}
template <std::same_as<Cells128> C>
uint64_t bits_at(C c, int32_t shift, int32_t count) {
  return static_cast<uint64_t>(c >> shift) & ((uint64_t{1} << count) - 1);
}
template <std::same_as<Cells128> C>
uint64_t folded(C c) {
  return ((static_cast<uint64_t>(c) * 0xff51afd7ed558ccdU) ^ static_cast<uint64_t>(c >> 64)) *
         0xff51afd7ed558ccdU;
}

template <std::size_t W>
int32_t lowest_bit(const WideCells<W>& c) {
  for (std::size_t i = 0; i < W; ++i)
    if (c.word[i] != 0) return static_cast<int32_t>(64 * i) + std::countr_zero(c.word[i]);
  return static_cast<int32_t>(64 * W);
}
template <std::size_t W>
int32_t lowest_clear_bit(const WideCells<W>& c) {
  for (std::size_t i = 0; i < W; ++i)
    if (c.word[i] != ~uint64_t{0}) return static_cast<int32_t>(64 * i) + std::countr_one(c.word[i]);
  return static_cast<int32_t>(64 * W);
}
template <std::size_t W>
int32_t bit_count(const WideCells<W>& c) {
  int32_t n = 0;
  for (const uint64_t w : c.word) n += std::popcount(w);
  return n;
}
template <std::size_t W>
bool has_bit(const WideCells<W>& c, int32_t b) {
  return (c.word[static_cast<std::size_t>(b / 64)] >> (b % 64) & 1) != 0;
}
template <std::size_t W>
uint64_t bits_at(const WideCells<W>& c, int32_t shift, int32_t count) {
  const auto i = static_cast<std::size_t>(shift / 64);
  const int32_t part = shift % 64;
  uint64_t bits = c.word[i] >> part;
  if (part + count > 64 && i + 1 < W) bits |= c.word[i + 1] << (64 - part);
  return bits & ((uint64_t{1} << count) - 1);
}
template <std::size_t W>
uint64_t folded(const WideCells<W>& c) {
  uint64_t h = 0;
  // cppcheck-suppress useStlAlgorithm
  for (const uint64_t w : c.word) h = (h ^ w) * 0xff51afd7ed558ccdU;
  return h;
}

// Calls run.template operator()<Cells>() with the narrowest set of cells that holds `cells`
// cells (at most MOST_CELLS), and returns what it returns: the one place where a run picks the
// engine's width.
template <typename Run>
decltype(auto) with_cells_for(int32_t cells, Run&& run) {
  if (cells <= 64) return run.template operator()<uint64_t>();
  if (cells <= 128) return run.template operator()<Cells128>();
  if (cells <= 192) return run.template operator()<WideCells<3>>();
  return run.template operator()<WideCells<4>>();
}

// Instantiates MACRO(Cells) for every width of set of cells the engine is built for.
#define KELM_FOR_EACH_CELLS(MACRO) \
  MACRO(uint64_t)                  \
  MACRO(Cells128)                  \
  MACRO(WideCells<3>)              \
  MACRO(WideCells<4>)
