#include "run/search_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "solver/ordered_search.h"
#include "solver_support.h"

namespace {

using Prefix = std::vector<std::pair<int32_t, int32_t>>;  // (piece, orientation) per level

Prefix prefix_of(const Placement* placements, int32_t length) {
  Prefix prefix;
  for (int32_t d = 0; d < length; ++d)
    prefix.emplace_back(placements[d].piece, placements[d].orientation);
  return prefix;
}

// A part's weight is the number of the ordered search's paths four levels deep below its prefix
// (at least 1 for a part cut below its first placement): here counted from the paths that the
// search itself gives at that depth, each under the prefixes it starts with.
TEST(LineParts, WeighEachPartByTheOrderedSearchsPathsFourLevelsDeep) {
  // A third of the orientations gone: another tree, and fewer paths to count.
  auto prepared = prepared_builtin_table();
  std::mt19937 random(3);
  thin_orientations(prepared.get(), [&random] { return random() % 3 == 0; });
  std::map<Prefix, uint64_t> below;
  for (const auto& path : subtree_roots(prepared.get(), 2 + LINE_PART_DEPTH))
    for (int32_t length = 1; length <= LINE_PART_DEPTH; ++length)
      ++below[prefix_of(path.data(), length)];
  const std::vector<LinePart> parts = make_line_parts(prepared.get(), 64);
  ASSERT_FALSE(parts.empty());
  int32_t lengths_seen = 0;
  for (const LinePart& part : parts) {
    const Prefix prefix = prefix_of(part.prefix, part.length);
    SCOPED_TRACE(testing::Message()
                 << "piece " << prefix.front().first << ", length " << part.length);
    EXPECT_EQ(part.worker, prefix.front().first);
    const uint64_t paths = below[prefix];
    EXPECT_EQ(part.weight, part.length == 1 ? std::max<uint64_t>(paths, 1) : paths);
    lengths_seen |= 1 << part.length;
  }
  EXPECT_EQ(lengths_seen, 0b110) << "parts cut below their first and below their second placement";
}

}  // namespace
