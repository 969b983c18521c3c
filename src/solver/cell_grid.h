#pragma once

#include <cstdint>
#include <vector>

#include "pieces/piece.h"

// The cells of a shape found by their coordinates: the index of a cell in the shape's list. The
// table builders ask it for every cube of every placement, so where the bounding box is small it
// is one array look-up; otherwise a binary search of the list. It refers to the list it was made
// from, which must outlive it unchanged.
class CellGrid {
 public:
  // `cells` are distinct and in scan order (by z, then y, then x), with least x, y and z 0.
  explicit CellGrid(const std::vector<Cube>& cells);

  // The index of the cell at (x, y, z), or -1 when that is no cell. Any 64-bit coordinates may
  // be asked for: a cube moved by a piece's extent can lie beyond the 32-bit range.
  int32_t index(int64_t x, int64_t y, int64_t z) const {
    if (slots_.empty()) return searched_index(x, y, z);
    if (x < 0 || y < 0 || z < 0 || x >= size_x_ || y >= size_y_ || z >= size_z_) return -1;
    return slots_[static_cast<std::size_t>(x + size_x_ * (y + size_y_ * z))];
  }
  int32_t index(const Cube& c) const { return index(c.x, c.y, c.z); }

 private:
  // The most slots of a grid: a bounding box larger than this is searched instead.
  static constexpr int64_t MOST_SLOTS = 4096;

  int32_t searched_index(int64_t x, int64_t y, int64_t z) const;

  const std::vector<Cube>& cells_;
  // The bounding box, and per slot x + X(y + Yz) the cell's index or -1; empty when searched.
  int64_t size_x_ = 0;
  int64_t size_y_ = 0;
  int64_t size_z_ = 0;
  std::vector<int16_t> slots_;
};
