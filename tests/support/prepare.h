#pragma once

#include "pieces/orientations.h"

// The reference search's own copy of an orientation table, changed in two ways:
// - symmetry reduction: the box is carried onto itself by the half-turns about its three axes and
//   by no other rotation, so every solution has three turned copies. One piece with 24
//   orientations (preferably one whose mirror image is not among them; else the first) keeps only
//   the first of each group of orientations that differ by those half-turns, 6 of 24, so exactly
//   one of each four turned solutions is found. Mirror images are not reduced. A set without a
//   24-orientation piece is left unreduced.
// - anchoring: every orientation is moved so that its first cube, in scan order, lies at
//   (0, 0, 0); the other cubes come after it in scan order (larger z, or same z and larger y, or
//   same z and y and larger x), so x and y offsets may be negative, z offsets never.
// The result shares nothing with the input, which is only read; free it with
// free_orientation_table.
OrientationTable prepare_orientation_table(const OrientationTable table);
