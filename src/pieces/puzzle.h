#pragma once

#include <vector>

#include "pieces/orientations.h"
#include "pieces/piece.h"

// A puzzle: the pieces to pack and the cells they must fill together, each piece exactly once.
// The pieces are in file order (solution lines number them from 1 in that order), each with its
// cubes as given. `cells` are the cells to fill: distinct, coordinates from 0, the least x, y and
// z of them each 0, in scan order (by z, then y, then x); the box X x Y x Z is every cell with
// x < X, y < Y and z < Z. With `mirror`, a solution and its mirror image count as one.
// A puzzle handed to the solver is valid: at least one piece, every piece of at least one cube
// and no repeated cube, at most PUZZLE_CELLS_MAX cells (puzzle_text.h), and as many cubes in all as cells.
struct Puzzle {
  PieceListHolder pieces;
  std::vector<Cube> cells;
  bool mirror = false;
};
