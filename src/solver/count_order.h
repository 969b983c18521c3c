#pragma once

#include <vector>

#include "pieces/piece.h"
#include "pieces/puzzle.h"

// The shape turned for the counting search of a general puzzle, which may fill the cells in an
// order of its own since it lists nothing.
//
// The counting search fills the first empty cell in scan order (x fastest, then y, then z) most
// of the time, and it meets fewest dead ends when the longest axis is y (on the pentomino boxes:
// bench/log.md). A shape keeps its order where y is the longest axis (or one of them), or the two
// shorter ones are as long as x: there the better order varies with the pieces. Any other is
// turned so that the axis of middle length is x, the longest y and the shortest z.
//
// The turn is a rotation (an odd permutation of the axes is followed by a reflection of the new
// z axis), so it carries the solutions of the shape onto those of the turned one and the
// symmetries of the one onto those of the other: the number of classes is the same, with or
// without mirror images.

// Turns `cells` (a puzzle's cells: coordinates from 0, in scan order) into the counting search's
// order and answers true, or answers false and leaves them as they are where they keep theirs.
bool turn_for_count(std::vector<Cube>& cells);

// A copy of the puzzle with its cells turned so, where they do not keep their order. Pieces that
// keep their plane turn only about z, so there the turn is one that keeps the z axis: x and y
// change places where x is the longer, in the cells and in every piece alike, and the pieces still
// turn about z. That turn carries the one puzzle onto the other, solutions and symmetries alike.
Puzzle turned_for_count(const Puzzle& puzzle);
