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

  // The index of the cell at c, or -1 when c is no cell.
  int32_t index(const Cube& c) const {
    if (slots_.empty()) return searched_index(c);
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size_x_ || c.y >= size_y_ || c.z >= size_z_)
      return -1;
    return slots_[static_cast<std::size_t>(c.x + size_x_ * (c.y + size_y_ * c.z))];
  }

 private:
  // The most slots of a grid: a bounding box larger than this is searched instead.
  static constexpr int64_t MOST_SLOTS = 4096;

  int32_t searched_index(const Cube& c) const;

  const std::vector<Cube>& cells_;
  // The bounding box, and per slot x + X(y + Yz) the cell's index or -1; empty when searched.
  int64_t size_x_ = 0;
  int64_t size_y_ = 0;
  int64_t size_z_ = 0;
  std::vector<int16_t> slots_;
};
