#pragma once

#include <cstdint>
#include <vector>

#include "pieces/piece.h"

// The motions of the cube lattice that keep the origin (the 48 signed permutations of the axes:
// 24 rotations and 24 improper ones, a rotation times a mirror), and the ones among them that
// carry a set of cells onto itself once moved back to its least corner.

struct Motion {
  // Coordinate i of the image is sign[i] times coordinate axis[i] of the source.
  int8_t axis[3];
  int8_t sign[3];
  bool proper;  // a rotation; otherwise a rotation times a mirror

  Cube apply(const Cube& c) const;
};

// All 48, the identity first, then the other rotations, then the improper ones.
std::vector<Motion> lattice_motions();

// A motion that carries the cells onto themselves, as a permutation of their indices:
// image[k] is the index of the cell that cells[k] goes to.
struct ShapeSymmetry {
  Motion motion;
  std::vector<int32_t> image;
};

// The motions (rotations only, or all 48 with `improper`) that carry the cells onto themselves
// after the move that puts the image's least x, y and z at 0, in the order of lattice_motions;
// the identity is always first. `cells` are distinct, in scan order, with least x, y and z 0.
std::vector<ShapeSymmetry> shape_symmetries(const std::vector<Cube>& cells, bool improper);

// The image of a piece under a motion, normalized (least corner at 0, cubes in scan order).
Piece moved_piece(const Piece& piece, const Motion& motion);
