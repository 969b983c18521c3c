/*
 * Builds the signed axis permutations and tests a set of cells against them. Each motion is
 * applied to every cell, the result is shifted back to the origin corner, and each moved cell is
 * looked up in a grid of the originals. A motion is kept when every lookup succeeds, and the
 * indices found become its permutation.
 */
#include "solver/shape_symmetry.h"

#include <algorithm>
#include <array>

#include "solver/cell_grid.h"

namespace {

int32_t coordinate(const Cube& c, int32_t axis) {
  return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
}

// The sign of the permutation of the axes: +1 for even, -1 for odd.
int32_t permutation_sign(const std::array<int8_t, 3>& axes) {
  // Axes {1, 2, 0} have two inversions, (1, 0) and (2, 0), so the sign is +1.
  int32_t inversions = 0;
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = i + 1; j < 3; ++j)
      if (axes[static_cast<std::size_t>(i)] > axes[static_cast<std::size_t>(j)]) ++inversions;
  return inversions % 2 == 0 ? 1 : -1;
}

}  // namespace

Cube Motion::apply(const Cube& c) const {
  int32_t out[3];
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t v = coordinate(c, axis[i]);
    // Plain negation of the least int32_t would overflow.
    out[i] = sign[i] < 0 ? negate_saturated(v) : v;
  }
  return {out[0], out[1], out[2]};
}

std::vector<Motion> lattice_motions() {
  std::vector<Motion> proper;
  std::vector<Motion> improper;
  std::array<int8_t, 3> axes{0, 1, 2};
  do {
    for (int32_t signs = 0; signs < 8; ++signs) {
      Motion m{};
      // The permutation's sign times the three axis signs: unpermuted axes with only x negated
      // give -1, a mirror.
      int32_t determinant = permutation_sign(axes);
      for (int32_t i = 0; i < 3; ++i) {
        m.axis[i] = axes[static_cast<std::size_t>(i)];
        m.sign[i] = static_cast<int8_t>((signs >> i & 1) != 0 ? -1 : 1);
        determinant *= m.sign[i];
      }
      m.proper = determinant > 0;
      (m.proper ? proper : improper).push_back(m);
    }
  } while (std::next_permutation(axes.begin(), axes.end()));
  // The identity permutation with no sign change comes first from the loop above.
  proper.insert(proper.end(), improper.begin(), improper.end());
  return proper;
}

std::vector<ShapeSymmetry> shape_symmetries(const std::vector<Cube>& cells, bool improper) {
  std::vector<ShapeSymmetry> found;
  if (cells.empty()) return found;
  const CellGrid grid(cells);
  for (const Motion& m : lattice_motions()) {
    if (!m.proper && !improper) continue;
    std::vector<Cube> moved(cells.size());
    std::transform(cells.begin(), cells.end(), moved.begin(),
                   [&m](const Cube& c) { return m.apply(c); });
    Cube least = moved[0];
    for (const Cube& c : moved)
      least = Cube(std::min(least.x, c.x), std::min(least.y, c.y), std::min(least.z, c.z));
    // Cells (0,0,0) and (1,0,0) mirrored in x have least x -1; shifting by +1 gives x = 1 and 0,
    // so image is {1, 0}.
    for (Cube& c : moved)
      c.translate(negate_saturated(least.x), negate_saturated(least.y), negate_saturated(least.z));
    ShapeSymmetry symmetry{m, {}};
    symmetry.image.reserve(cells.size());
    for (const Cube& c : moved) {
      const int32_t at = grid.index(c);
      // Stopping here leaves image short, which the size test below rejects.
      if (at < 0) break;
      symmetry.image.push_back(at);
    }
    if (symmetry.image.size() == cells.size()) found.push_back(std::move(symmetry));
  }
  return found;
}

Piece moved_piece(const Piece& piece, const Motion& motion) {
  Piece moved(piece);
  for (int32_t k = 0; k < moved.count; ++k) *moved.cubes[k] = motion.apply(*piece.cubes[k]);
  // Must come last, since a motion can make coordinates negative and upset the scan order.
  moved.normalize();
  return moved;
}
