#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A sum of part counts, each below 2^64, over any number of parts: 128 bits wide, so that no sum
// of up to 2^64 parts can wrap.
class Tally {
 public:
  void add(uint64_t count) { sum_ += count; }
  void add(const Tally& other) { sum_ += other.sum_; }
  bool operator==(const Tally& other) const { return sum_ == other.sum_; }
  // A sum written by text(): plain decimal below 2^128; nothing for any other text.
  static std::optional<Tally> parse(std::string_view text) {
    if (text.empty() || text.size() > 39 || (text[0] == '0' && text.size() > 1))
      return std::nullopt;
    Tally tally;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      const auto digit = static_cast<unsigned>(c - '0');
      if (tally.sum_ > (~Wide{0} - digit) / 10) return std::nullopt;
      tally.sum_ = tally.sum_ * 10 + digit;
    }
    return tally;
  }
  // The sum in decimal.
  std::string text() const {
    std::string digits;
    Wide rest = sum_;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
      rest /= 10;
    } while (rest != 0);
    return digits;
  }

 private:
  __extension__ using Wide = unsigned __int128;
  Wide sum_ = 0;
};
