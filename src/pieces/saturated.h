#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Coordinates and counts are computed and read wide and saturated back to 32 bits, so that no
// text, however extreme its numbers, can overflow.
constexpr int32_t saturate_to_int32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
constexpr int32_t negate_saturated(int32_t value) {
  return saturate_to_int32(-int64_t{value});
}

// Reads one decimal number at `next` as strtol does in base 10 (leading white space, a sign),
// saturated to 32 bits, and moves `next` behind it. Returns false when no digit can be read;
// `next` and `value` are then unchanged.
bool read_saturated_decimal(const char*& next, int32_t& value);
