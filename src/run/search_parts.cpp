#include "run/search_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "solver/box_cells.h"
#include "solver/ordered_search.h"

namespace {

// The distinct cell masks of each piece's placements.
std::array<std::vector<Cells>, PIECE_COUNT> placements_by_piece(const FitTable& fits) {
  std::array<std::vector<Cells>, PIECE_COUNT> placements;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    auto& masks = placements[static_cast<std::size_t>(i)];
    for (int32_t c = 0; c < BOX_CELLS; ++c)
      for (const Fit* fit = fits.fits_begin(c, i); fit != fits.fits_end(c, i); ++fit)
        masks.push_back(fit->cells);
    std::sort(masks.begin(), masks.end());
    masks.erase(std::unique(masks.begin(), masks.end()), masks.end());
  }
  return placements;
}

// The paths of the ordered search `depth` levels below a partial box: its first empty cell
// covered by every free piece in every fitting orientation, and so on.
uint64_t count_paths(const FitTable& fits, Cells occupied, uint32_t free_pieces, int32_t depth) {
  if (depth == 0 || occupied == FULL) return 1;
  const int32_t cell = std::countr_one(occupied);
  uint64_t paths = 0;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if ((free_pieces >> i & 1) == 0) continue;
    for (const Fit* fit = fits.fits_begin(cell, i); fit != fits.fits_end(cell, i); ++fit)
      if ((fit->cells & occupied) == 0)
        paths +=
            count_paths(fits, occupied | fit->cells, free_pieces & ~(uint32_t{1} << i), depth - 1);
  }
  return paths;
}

// How many levels below a part its weight counts paths: deep enough to tell subtrees apart, cheap
// enough (a few milliseconds for the built-in set) not to delay the first line.
constexpr int32_t WEIGHT_LEVELS = 2;

// The path is replayed on the table's one fit table: one made for each path (path_cells) kept the
// parallel listing of the built-in set half a second of CPU from its first thread.
LinePart line_part(const FitTable& fits, const std::vector<Placement>& path) {
  LinePart part{};
  part.length = static_cast<int32_t>(path.size());
  std::copy(path.begin(), path.end(), part.prefix);
  part.worker = path.front().piece;
  PathPrefix below;
  if (!replay_prefix(fits, path.data(), part.length, below)) below = PathPrefix{};
  part.weight = count_paths(fits, below.occupied, below.free_pieces, WEIGHT_LEVELS);
  return part;
}

}  // namespace

CountParts make_count_parts(const OrientationTable prepared) {
  FitTable fits;
  fill_fit_table(prepared, fits);
  const auto placements = placements_by_piece(fits);
  std::array<int32_t, PIECE_COUNT> order{};
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&placements](int32_t a, int32_t b) {
    return placements[static_cast<std::size_t>(a)].size() <
           placements[static_cast<std::size_t>(b)].size();
  });
  CountParts made;
  std::copy(order.begin(), order.begin() + COUNT_PART_PIECES, made.pieces);
  const auto& first = placements[static_cast<std::size_t>(made.pieces[0])];
  const auto& second = placements[static_cast<std::size_t>(made.pieces[1])];
  const auto& third = placements[static_cast<std::size_t>(made.pieces[2])];
  for (const Cells a : first) {
    if (has_isolated_cell(WALL | a)) continue;
    for (const Cells b : second) {
      if ((a & b) != 0 || has_isolated_cell(WALL | a | b)) continue;
      for (const Cells c : third)
        if (((a | b) & c) == 0 && !has_isolated_cell(WALL | a | b | c))
          made.parts.push_back({{a, b, c}});
    }
  }
  return made;
}

std::vector<LinePart> make_line_parts(const OrientationTable prepared, uint64_t split_share) {
  std::vector<LinePart> parts;
  if (!searchable_table(prepared)) return parts;
  FitTable fits;
  fill_fit_table(prepared, fits);
  const auto parts_at = [prepared, &fits](int32_t depth) {
    const auto paths = subtree_roots(prepared, depth);
    std::vector<LinePart> made(paths.size());
    std::transform(paths.begin(), paths.end(), made.begin(),
                   [&fits](const auto& path) { return line_part(fits, path); });
    return made;
  };
  const std::vector<LinePart> firsts = parts_at(1);
  const std::vector<LinePart> seconds = parts_at(2);
  // Both lists are in depth-first order, so the second placements below each first one follow
  // one another in `seconds`; a first part's own weight is that of its children.
  const uint64_t whole =
      std::accumulate(seconds.begin(), seconds.end(), uint64_t{0},
                      [](uint64_t sum, const LinePart& part) { return sum + part.weight; });
  const auto same_first = [](const LinePart& first, const LinePart& second) {
    return second.prefix[0].piece == first.prefix[0].piece &&
           second.prefix[0].orientation == first.prefix[0].orientation;
  };
  std::size_t s = 0;
  for (const LinePart& first : firsts) {
    const std::size_t begin = s;
    uint64_t weight = 0;
    for (; s < seconds.size() && same_first(first, seconds[s]); ++s) weight += seconds[s].weight;
    if (split_share != 0 && weight > whole / split_share) {
      parts.insert(parts.end(), seconds.begin() + static_cast<std::ptrdiff_t>(begin),
                   seconds.begin() + static_cast<std::ptrdiff_t>(s));
    } else {
      parts.push_back(first);
      parts.back().weight = std::max<uint64_t>(weight, 1);
    }
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const LinePart& a, const LinePart& b) { return a.worker < b.worker; });
  return parts;
}
