#pragma once

#include <vector>

#include "pieces/piece.h"

// The shape turned for the counting search of a general puzzle, which may fill the cells in an
// order of its own since it lists nothing.
//
// The counting search fills the first empty cell in scan order (x fastest, then y, then z) most
// of the time, and it meets fewest dead ends when a layer is filled row by row along its shorter
// side before the next: measured on the pentomino boxes, the axis of middle length as x, the
// longest as y and the shortest as z is the fastest of the six orders (6x10x1 against 10x6x1,
// 5x6x2 against 2x5x6).
//
// The turn is a rotation (an odd permutation of the axes is followed by a reflection of the new
// z axis), so it carries the solutions of the shape onto those of the turned one and the
// symmetries of the one onto those of the other: the number of classes is the same, with or
// without mirror images.

// Turns `cells` (a puzzle's cells: coordinates from 0, in scan order) into the counting search's
// order and answers true, or answers false and leaves them as they are where that order is theirs.
bool turn_for_count(std::vector<Cube>& cells);
