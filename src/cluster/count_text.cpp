/*
 * Converts a count to decimal text and parses such text strictly, so that each count has just one
 * accepted spelling.
 */
#include "cluster/count_text.h"

#include <sstream>

std::string count_text(SolutionCount count) {
  std::ostringstream text;
  write_count(text, count);
  return text.str();
}

std::optional<SolutionCount> parse_count(std::string_view text) {
  if (text.empty() || text.size() > 39 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  SolutionCount count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying: count * 10 + digit fits exactly when this holds not.
    if (count > (~SolutionCount{0} - digit) / 10) return std::nullopt;
    count = count * 10 + digit;
  }
  return count;
}
