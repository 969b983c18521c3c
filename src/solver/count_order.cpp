#include "solver/count_order.h"

#include <algorithm>
#include <array>
#include <cstdint>

bool turn_for_count(std::vector<Cube>& cells) {
  std::array<int32_t, 3> size{0, 0, 0};
  for (const Cube& c : cells) {
    size[0] = std::max(size[0], c.x + 1);
    size[1] = std::max(size[1], c.y + 1);
    size[2] = std::max(size[2], c.z + 1);
  }
  // by_size: the axes from the shortest to the longest; the new x, y and z are the old axes
  // by_size[1], [2] and [0].
  std::array<int32_t, 3> by_size{0, 1, 2};
  std::stable_sort(by_size.begin(), by_size.end(), [&size](int32_t a, int32_t b) {
    return size[static_cast<std::size_t>(a)] < size[static_cast<std::size_t>(b)];
  });
  // y is the longest axis, or x as short as the two shorter ones.
  const int32_t shortest = size[static_cast<std::size_t>(by_size[0])];
  const int32_t middle = size[static_cast<std::size_t>(by_size[1])];
  if ((size[1] >= size[0] && size[1] >= size[2]) || (size[0] == shortest && size[0] == middle))
    return false;
  const std::array<int32_t, 3> from{by_size[1], by_size[2], by_size[0]};
  // A cyclic order of 0, 1, 2 is an even permutation; any other is odd.
  const bool odd = (from[1] - from[0] + 3) % 3 != 1;
  const int32_t new_z_size = size[static_cast<std::size_t>(from[2])];
  for (Cube& c : cells) {
    const std::array<int32_t, 3> old{c.x, c.y, c.z};
    const int32_t z = old[static_cast<std::size_t>(from[2])];
    c = Cube(old[static_cast<std::size_t>(from[0])], old[static_cast<std::size_t>(from[1])],
             odd ? new_z_size - 1 - z : z);
  }
  std::sort(cells.begin(), cells.end(),
            [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; });
  return true;
}

namespace {

Cube swap_x_y(const Cube& c) {
  return {c.y, c.x, c.z};
}

}  // namespace

Puzzle turned_for_count(const Puzzle& puzzle) {
  Puzzle turned{PieceListHolder(copy_piece_list(puzzle.pieces.get())), puzzle.cells, puzzle.mirror,
                puzzle.planar};
  if (!puzzle.planar) {
    turn_for_count(turned.cells);
    return turned;
  }
  int32_t x_size = 0;
  int32_t y_size = 0;
  for (const Cube& c : turned.cells) {
    x_size = std::max(x_size, c.x + 1);
    y_size = std::max(y_size, c.y + 1);
  }
  if (x_size <= y_size) return turned;
  std::transform(turned.cells.begin(), turned.cells.end(), turned.cells.begin(), swap_x_y);
  std::sort(turned.cells.begin(), turned.cells.end(),
            [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; });
  for (Piece** piece = turned.pieces.get(); *piece != nullptr; ++piece)
    for (int32_t k = 0; k < (*piece)->count; ++k)
      *(*piece)->cubes[k] = swap_x_y(*(*piece)->cubes[k]);
  return turned;
}
