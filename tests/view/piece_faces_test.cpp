#include "view/piece_faces.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

Point minus(const Point& a, const Point& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

ViewPiece piece_of(const std::vector<Cube>& cubes) {
  return {1, {255, 0, 0}, cubes};
}

// The surface of a piece is closed and seen from outside: each face a unit square wound
// counter-clockwise about its outward normal, no face between two cubes of the piece, and every
// edge shared by exactly two faces, run in opposite directions.
TEST(PieceFaces, CloseThePieceWoundOutwards) {
  const struct {
    std::string name;
    std::vector<Cube> cubes;
    std::size_t faces;
  } cases[] = {
      {"a cube", {{0, 0, 0}}, 6},
      {"a bar of three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 14},
      {"an L in 3D", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, 18},
      {"a square ring",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}},
       32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Face> faces = piece_faces(piece_of(c.cubes));
    EXPECT_EQ(faces.size(), c.faces);
    std::map<std::pair<Point, Point>, int> edges;
    for (const Face& face : faces) {
      const Point u = minus(face.corners[1], face.corners[0]);
      const Point v = minus(face.corners[3], face.corners[0]);
      EXPECT_EQ(cross(u, v), face.normal);
      EXPECT_EQ(minus(face.corners[2], face.corners[1]), v);
      for (std::size_t k = 0; k < 4; ++k) ++edges[{face.corners[k], face.corners[(k + 1) % 4]}];
    }
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
  }
}

}  // namespace
