/*
 * Builds the dense look-up grid when the cell count and bounding box allow it, and otherwise
 * leaves slots_ empty, which sends index() to the binary search here.
 */
#include "solver/cell_grid.h"

#include <algorithm>
#include <limits>

CellGrid::CellGrid(const std::vector<Cube>& cells) : cells_(cells) {
  // Slots hold cell numbers as int16_t, so a longer list could not be numbered in them.
  if (cells.empty() || cells.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
    return;
  for (const Cube& c : cells) {
    size_x_ = std::max(size_x_, int64_t{c.x} + 1);
    size_y_ = std::max(size_y_, int64_t{c.y} + 1);
    size_z_ = std::max(size_z_, int64_t{c.z} + 1);
  }
  // Each size is at most 2^31, so the products are checked one factor at a time.
  if (size_x_ * size_y_ > MOST_SLOTS || size_x_ * size_y_ * size_z_ > MOST_SLOTS) return;
  slots_.assign(static_cast<std::size_t>(size_x_ * size_y_ * size_z_), -1);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cube& c = cells[k];
    // In a grid 3 wide and 4 deep, cell (1, 2, 0) goes to slot 1 + 3 * 2 = 7.
    slots_[static_cast<std::size_t>(c.x + size_x_ * (c.y + size_y_ * c.z))] =
        static_cast<int16_t>(k);
  }
}

int32_t CellGrid::searched_index(int64_t x, int64_t y, int64_t z) const {
  // Every cell's coordinates lie in [0, 2^31).
  const auto in_range = [](int64_t v) {
    return v >= 0 && v <= std::numeric_limits<int32_t>::max();
  };
  if (!in_range(x) || !in_range(y) || !in_range(z)) return -1;
  const Cube c(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));
  // The comparison must match the order of the list. lower_bound gives the first cell not before
  // c, which may be a different cell, hence the equality test after it.
  const auto at =
      std::lower_bound(cells_.begin(), cells_.end(), c,
                       [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; });
  if (at == cells_.end() || compare_cubes(*at, c) != 0) return -1;
  return static_cast<int32_t>(at - cells_.begin());
}
