/*
 * Writes and reads the line that a run of one slice prints, and the i/K name inside it.
 * parse_slice_line splits the line at its spaces, checks the fixed words in their places and hands
 * the name to parse_slice. Text of another form gives nothing, not a partial result.
 */
#include "cluster/slice.h"

#include <vector>

#include "cluster/count_text.h"

namespace {

// A double space gives an empty word, which shifts the later words out of place. The words point
// into the text of `line` and must not outlive it.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return out;
}

bool is_fingerprint(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::optional<uint64_t> parse_decimal(std::string_view text) {
  const auto number = parse_count(text);
  // parse_count can give more than 64 bits, which the cast below would cut off.
  if (!number || *number > UINT64_MAX) return std::nullopt;
  return static_cast<uint64_t>(*number);
}

std::string Slice::name() const {
  return std::to_string(index) + "/" + std::to_string(of);
}

std::optional<Slice> parse_slice(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto index = parse_decimal(text.substr(0, slash));
  const auto of = parse_decimal(text.substr(slash + 1));
  // Index 0 is refused because the parts of a slice start at index - 1. As `of` is no less than
  // index, it is at least 1 too, so `holds` never divides by 0.
  if (!index || !of || *index < 1 || *index > *of || *of > SIZE_MAX) return std::nullopt;
  return Slice{static_cast<std::size_t>(*index), static_cast<std::size_t>(*of)};
}

std::string slice_line(const SliceCount& slice) {
  return "slice " + slice.slice.name() + " fingerprint " + slice.fingerprint + " parts " +
         std::to_string(slice.parts) + " count " + count_text(slice.count);
}

std::optional<SliceCount> parse_slice_line(std::string_view line) {
  const std::vector<std::string_view> w = words(line);
  if (w.size() != 8 || w[0] != "slice" || w[2] != "fingerprint" || w[4] != "parts" ||
      w[6] != "count" || !is_fingerprint(w[3]))
    return std::nullopt;
  const auto slice = parse_slice(w[1]);
  const auto parts = parse_decimal(w[5]);
  const auto count = parse_count(w[7]);
  if (!slice || !parts || *parts == 0 || !count) return std::nullopt;
  return SliceCount{*slice, std::string(w[3]), static_cast<std::size_t>(*parts), *count};
}
