#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "view/view_scene.h"

// The outer surface of a piece: the faces of its cubes across which no other cube of the piece
// lies, cube by cube in the piece's order, and for each cube in the order of the normals -x, +x,
// -y, +y, -z, +z. A face's corners run counter-clockwise seen from outside, along its normal.

using Point = std::array<int32_t, 3>;

struct Face {
  std::array<Point, 4> corners;
  Point normal;  // a unit vector along an axis
};

std::vector<Face> piece_faces(const ViewPiece& piece);
