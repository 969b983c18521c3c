#include "view/piece_faces.h"

#include <algorithm>

namespace {

Point point_of(const Cube& cube) {
  return {cube.x, cube.y, cube.z};
}

}  // namespace

std::vector<Face> piece_faces(const ViewPiece& piece) {
  std::vector<Point> cubes(piece.cubes.size());
  std::transform(piece.cubes.begin(), piece.cubes.end(), cubes.begin(), point_of);
  std::vector<Point> sorted = cubes;
  std::sort(sorted.begin(), sorted.end());
  const auto holds = [&sorted](const Point& p) {
    return std::binary_search(sorted.begin(), sorted.end(), p);
  };
  std::vector<Face> faces;
  for (const Point& cube : cubes)
    for (std::size_t a = 0; a < 3; ++a)
      for (const int32_t side : {-1, 1}) {
        Point next = cube;
        next[a] += side;
        if (holds(next)) continue;
        // u and v span the face with u x v along +a; seen from outside on the -a side the
        // corners run the other way round.
        const std::size_t u = (a + 1) % 3;
        const std::size_t v = (a + 2) % 3;
        Point base = cube;
        if (side > 0) ++base[a];
        Point along_u = base;
        ++along_u[u];
        Point along_v = base;
        ++along_v[v];
        Point both = along_u;
        ++both[v];
        Face face{};
        face.corners = side > 0 ? std::array<Point, 4>{base, along_u, both, along_v}
                                : std::array<Point, 4>{base, along_v, both, along_u};
        face.normal[a] = side;
        faces.push_back(face);
      }
  return faces;
}
