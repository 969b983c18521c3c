#pragma once

#include <vector>

#include "pieces/orientations.h"
#include "pieces/piece.h"

// A puzzle: the pieces to pack and the cells they must fill together, each piece exactly once.
// The pieces are in file order (solution lines number them from 1 in that order), each with its
// cubes as given. `cells` are the cells to fill: distinct, coordinates from 0, the least x, y and
// z of them each 0, in scan order (by z, then y, then x); the box X x Y x Z is every cell with
// x < X, y < Y and z < Z. A piece turns in any of its rotations, or with `planar` only in its
// quarter turns about z (make_planar_orientations). Two solutions are one when a motion of the
// cells onto themselves carries one onto the other and every kind of piece onto a kind of as
// many pieces: a rotation, or with `mirror` any motion, mirror images included. Without `planar`
// a rotation keeps every kind; with it, turning a flat shape over carries each piece onto its
// mirror image, and only sets that hold those (as many of each) keep that symmetry.
// A puzzle handed to the solver is valid: at least one piece, every piece of at least one cube
// and no repeated cube, at most PUZZLE_CELLS_MAX cells (puzzle_text.h), and as many cubes in all as
// cells.
struct Puzzle {
  PieceListHolder pieces;
  std::vector<Cube> cells;
  bool mirror = false;
  bool planar = false;
};
