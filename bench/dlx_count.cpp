// dlx_count: counts every filling of a box by a set of polycubes with Knuth's Algorithm X on
// dancing links, as a general exact-cover solver would, for comparison with kelm. It shares no
// code with kelm: it reads the piece file itself and turns the pieces with matrices of its own.
//
//   dlx_count PIECES XxYxZ [--orbits] [--planar] [--estimate N]
//
// The exact-cover matrix has one column per cell and one per piece, and one row per placement of
// a piece (every distinct rotation at every position inside the box). Every filling is counted:
// rotated and mirrored copies of a solution count apart, and so do fillings that differ only by
// swapping identical pieces. With --orbits it breaks the box's rotations as kelm does: the piece
// with the fewest orbits of placements under the rotations that map the box onto itself keeps one
// placement of each orbit, of the pieces whose placements no rotation but the identity keeps. Where
// the pieces differ, that counts each class of solutions once. With --planar the pieces only turn
// about z, as kelm's -planar has them (not with --orbits, whose rule takes every rotation). With
// --estimate N it counts nothing but estimates the nodes of its search from N random descents
// (a count prints its nodes on standard error), for puzzles it would take days to count.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cube = std::array<int, 3>;
using Shape = std::vector<Cube>;

// The pieces of a brace-list file: each innermost {...} is a piece of x.y.z tokens, counted from
// 1; '#' starts a comment.
std::vector<Shape> read_pieces(std::istream& in) {
  std::string text;
  for (std::string line; std::getline(in, line);) text += line.substr(0, line.find('#')) + ' ';
  std::vector<Shape> pieces;
  int depth = 0;
  Shape piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      if (++depth == 2) piece.clear();
    } else if (c == '}') {
      if (depth-- == 2) pieces.push_back(piece);
    } else if (depth == 2 && c >= '0' && c <= '9') {
      Cube cube{};
      int read = 0;
      if (std::sscanf(text.c_str() + i, "%d.%d.%d%n", &cube[0], &cube[1], &cube[2], &read) == 3) {
        for (int& v : cube) --v;
        piece.push_back(cube);
        i += static_cast<std::size_t>(read) - 1;
      }
    }
  }
  return pieces;
}

Shape normalized(Shape shape) {
  Cube least = shape.front();
  for (const Cube& c : shape)
    for (int a = 0; a < 3; ++a) least[a] = std::min(least[a], c[a]);
  for (Cube& c : shape)
    for (int a = 0; a < 3; ++a) c[a] -= least[a];
  std::sort(shape.begin(), shape.end());
  return shape;
}

// The 24 rotations: the signed permutation matrices of determinant +1; with `planar` only the
// four that keep z.
std::vector<std::array<int, 9>> rotations(bool planar = false) {
  std::vector<std::array<int, 9>> all;
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const int perm_sign[6] = {1, -1, -1, 1, 1, -1};
  for (int p = 0; p < 6; ++p)
    for (int s = 0; s < 8; ++s) {
      const int sx = (s & 1) ? -1 : 1, sy = (s & 2) ? -1 : 1, sz = (s & 4) ? -1 : 1;
      if (perm_sign[p] * sx * sy * sz != 1) continue;
      std::array<int, 9> m{};
      m[0 * 3 + perms[p][0]] = sx;
      m[1 * 3 + perms[p][1]] = sy;
      m[2 * 3 + perms[p][2]] = sz;
      if (!planar || m[8] == 1) all.push_back(m);
    }
  return all;
}

// Dancing links over a sparse 0/1 matrix: node 0 is the root, nodes 1..columns the headers.
struct Links {
  std::vector<int> left, right, up, down, column, size;

  explicit Links(int columns) {
    for (int i = 0; i <= columns; ++i) add_node(i == 0 ? 0 : i);
    for (int i = 0; i <= columns; ++i) {
      left[i] = i == 0 ? columns : i - 1;
      right[i] = i == columns ? 0 : i + 1;
    }
    size.assign(columns + 1, 0);
  }
  int add_node(int col) {
    const int n = static_cast<int>(left.size());
    left.push_back(n);
    right.push_back(n);
    up.push_back(n);
    down.push_back(n);
    column.push_back(col);
    return n;
  }
  void add_row(const std::vector<int>& columns) {
    int first = -1;
    for (const int c : columns) {
      const int n = add_node(c);
      up[n] = up[c];
      down[n] = c;
      down[up[c]] = n;
      up[c] = n;
      ++size[c];
      if (first < 0) {
        first = n;
      } else {
        left[n] = left[first];
        right[n] = first;
        right[left[first]] = n;
        left[first] = n;
      }
    }
  }
  void cover(int c) {
    right[left[c]] = right[c];
    left[right[c]] = left[c];
    for (int i = down[c]; i != c; i = down[i])
      for (int j = right[i]; j != i; j = right[j]) {
        down[up[j]] = down[j];
        up[down[j]] = up[j];
        --size[column[j]];
      }
  }
  void uncover(int c) {
    for (int i = up[c]; i != c; i = up[i])
      for (int j = left[i]; j != i; j = left[j]) {
        ++size[column[j]];
        down[up[j]] = j;
        up[down[j]] = j;
      }
    right[left[c]] = c;
    left[right[c]] = c;
  }
  // The nodes that count() visits (a call is a node).
  uint64_t nodes = 0;

  // One random descent of count()'s tree (Knuth's estimate of a backtrack tree): at each node the
  // product of the branching on the way there, whose sum over the descent is, on average over
  // descents, the number of nodes.
  double descend(std::mt19937_64& random) {
    double weight = 1;
    double sum = 0;
    std::vector<int> path;
    for (;;) {
      sum += weight;
      if (right[0] == 0) break;
      int best = right[0];
      for (int c = right[best]; c != 0; c = right[c])
        if (size[c] < size[best]) best = c;
      if (size[best] == 0) break;
      int r = down[best];
      for (auto k = random() % static_cast<uint64_t>(size[best]); k > 0; --k) r = down[r];
      weight *= size[best];
      cover(best);
      for (int j = right[r]; j != r; j = right[j]) cover(column[j]);
      path.push_back(r);
    }
    for (auto r = path.rbegin(); r != path.rend(); ++r) {
      for (int j = left[*r]; j != *r; j = left[j]) uncover(column[j]);
      uncover(column[*r]);
    }
    return sum;
  }

  uint64_t count() {
    ++nodes;
    if (right[0] == 0) return 1;
    int best = right[0];
    for (int c = right[best]; c != 0; c = right[c])
      if (size[c] < size[best]) best = c;
    if (size[best] == 0) return 0;
    uint64_t found = 0;
    cover(best);
    for (int r = down[best]; r != best; r = down[r]) {
      for (int j = right[r]; j != r; j = right[j]) cover(column[j]);
      found += count();
      for (int j = left[r]; j != r; j = left[j]) uncover(column[j]);
    }
    uncover(best);
    return found;
  }
};

// The rotations that map the box onto itself, each as the cell index of every cell's image.
std::vector<std::vector<int>> box_rotations(const Cube& box) {
  std::vector<std::vector<int>> all;
  for (const auto& m : rotations()) {
    Cube dims{};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (m[a * 3 + b] != 0) dims[a] = box[b];
    if (dims != box) continue;
    std::vector<int> image;
    for (int z = 0; z < box[2]; ++z)
      for (int y = 0; y < box[1]; ++y)
        for (int x = 0; x < box[0]; ++x) {
          const Cube c{x, y, z};
          Cube t{};
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
              t[a] += m[a * 3 + b] < 0 ? box[a] - 1 - c[b] : m[a * 3 + b] * c[b];
          image.push_back(t[0] + box[0] * (t[1] + box[1] * t[2]));
        }
    all.push_back(image);
  }
  return all;
}

// The placements of one orbit each, those that are the least of their images; none where a
// rotation but the identity keeps a placement (its solutions would be counted more than once).
std::vector<std::vector<int>> orbit_firsts(const std::vector<std::vector<int>>& placements,
                                           const std::vector<std::vector<int>>& group) {
  std::vector<std::vector<int>> firsts;
  for (const std::vector<int>& cells : placements) {
    bool least = true;
    int kept = 0;
    for (const std::vector<int>& g : group) {
      std::vector<int> image(cells.size());
      std::transform(cells.begin(), cells.end(), image.begin(),
                     [&g](int c) { return g[static_cast<std::size_t>(c)]; });
      std::sort(image.begin(), image.end());
      least = least && !(image < cells);
      kept += image == cells;
    }
    if (kept > 1) return {};
    if (least) firsts.push_back(cells);
  }
  return firsts;
}

}  // namespace

int main(int argc, char** argv) {
  Cube box{};
  bool orbits = false;
  bool planar = false;
  bool known = true;
  long descents = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    orbits = orbits || flag == "--orbits";
    planar = planar || flag == "--planar";
    if (flag == "--estimate" && i + 1 < argc && std::sscanf(argv[i + 1], "%ld", &descents) == 1 &&
        descents > 0) {
      ++i;
      continue;
    }
    known = known && (flag == "--orbits" || flag == "--planar");
  }
  if (argc < 3 || !known || (orbits && planar) ||
      std::sscanf(argv[2], "%dx%dx%d", &box[0], &box[1], &box[2]) != 3) {
    std::cerr << "usage: dlx_count PIECES XxYxZ [--orbits] [--planar] [--estimate N]\n";
    return 1;
  }
  std::ifstream file(argv[1]);
  const std::vector<Shape> pieces = read_pieces(file);
  const int cells = box[0] * box[1] * box[2];
  const int piece_count = static_cast<int>(pieces.size());
  // Each piece's placements, each as its sorted cell indices.
  std::vector<std::vector<std::vector<int>>> placements(pieces.size());
  for (int p = 0; p < piece_count; ++p) {
    std::set<Shape> turns;
    for (const auto& m : rotations(planar)) {
      Shape turned(pieces[p].size());
      std::transform(pieces[p].begin(), pieces[p].end(), turned.begin(), [&m](const Cube& c) {
        return Cube{m[0] * c[0] + m[1] * c[1] + m[2] * c[2],
                    m[3] * c[0] + m[4] * c[1] + m[5] * c[2],
                    m[6] * c[0] + m[7] * c[1] + m[8] * c[2]};
      });
      turns.insert(normalized(turned));
    }
    for (const Shape& turn : turns)
      for (int z = 0; z < box[2]; ++z)
        for (int y = 0; y < box[1]; ++y)
          for (int x = 0; x < box[0]; ++x) {
            std::vector<int> at;
            for (const Cube& c : turn) {
              const int cx = c[0] + x, cy = c[1] + y, cz = c[2] + z;
              if (cx >= box[0] || cy >= box[1] || cz >= box[2]) break;
              at.push_back(cx + box[0] * (cy + box[1] * cz));
            }
            if (at.size() != turn.size()) continue;
            std::sort(at.begin(), at.end());
            placements[static_cast<std::size_t>(p)].push_back(at);
          }
  }
  if (orbits) {
    const std::vector<std::vector<int>> group = box_rotations(box);
    std::vector<std::vector<int>> fewest;
    std::size_t chosen = 0;
    for (std::size_t p = 0; p < placements.size(); ++p) {
      std::vector<std::vector<int>> firsts = orbit_firsts(placements[p], group);
      if (!firsts.empty() && (fewest.empty() || firsts.size() < fewest.size())) {
        fewest = std::move(firsts);
        chosen = p;
      }
    }
    if (!fewest.empty()) placements[chosen] = std::move(fewest);
  }
  Links links(cells + piece_count);
  for (int p = 0; p < piece_count; ++p)
    for (const std::vector<int>& at : placements[static_cast<std::size_t>(p)]) {
      std::vector<int> row(at.size());
      std::transform(at.begin(), at.end(), row.begin(), [](int c) { return 1 + c; });
      row.push_back(1 + cells + p);
      links.add_row(row);
    }
  if (descents > 0) {
    std::mt19937_64 random(descents);
    double sum = 0;
    for (long d = 0; d < descents; ++d) sum += links.descend(random);
    std::cout << "about " << sum / static_cast<double>(descents) << " nodes\n";
    return 0;
  }
  std::cout << links.count() << '\n';
  std::cerr << links.nodes << " nodes\n";
  return 0;
}
