#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "solver/solution_count.h"

// A fixed slice of a count's parts (count_parts.h) for runs that share no queue (-part i/K: an
// array job, a list of machines): slice i of K holds every K-th part from part i - 1, so that
// the costly parts, which lie close together, are spread over the slices.
struct Slice {
  std::size_t index = 1;  // 1 to of
  std::size_t of = 1;

  bool holds(std::size_t part) const { return part % of == index - 1; }
  // "i/K"
  std::string name() const;
};

// "i/K" with 1 <= i <= K, in plain decimal; nothing for any other text.
std::optional<Slice> parse_slice(std::string_view text);

// What a run of one slice prints, on one line: which slice of which count, and its sum.
//   slice 3/7 fingerprint 0123456789abcdef parts 5231 count 58213
struct SliceCount {
  Slice slice;
  std::string fingerprint;
  std::size_t parts = 0;
  SolutionCount count = 0;
};
std::string slice_line(const SliceCount& slice);
// The line back (without its line end); nothing when it is not one.
std::optional<SliceCount> parse_slice_line(std::string_view line);

// A decimal number of at most 20 digits without sign or leading zero that fits 64 bits.
std::optional<uint64_t> parse_decimal(std::string_view text);
