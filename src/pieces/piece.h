#pragma once

#include <cstdint>

#include "pieces/saturated.h"
#include "pieces/text_span.h"

// One unit cube: the cell from (x, y, z) to (x + 1, y + 1, z + 1), coordinates counted from 0
// (the piece text counts from 1). Coordinate arithmetic saturates at the 32-bit limits, so no
// text, however extreme its numbers, can overflow a move or a turn.
struct Cube {
  Cube() = default;
  Cube(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
  // Reads an x.y.z token from at most the first 127 characters of the span.
  explicit Cube(const TextSpan& token);
  Cube(const Cube& other) = default;
  Cube& operator=(const Cube& other) = default;
  ~Cube() = default;

  // Sets the cube from an x.y.z token of three decimal numbers counted from 1; a token that
  // stops early leaves (0, 0, 0): no field is ever set from a partial token.
  void parse(const char* token);
  void translate(int32_t dx, int32_t dy, int32_t dz);

  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

// Scan order: by z, then y, then x. Answers -1 when a comes first, 0 when equal, 1 otherwise.
int compare_cubes(const Cube& a, const Cube& b);

// A polycube: `count` separately allocated cubes, all owned, in a significant order (text order
// after reading; scan order after every turn, mirror or normalize). Copies are deep: two pieces
// never share a cube. A failed allocation (std::bad_alloc) leaves nothing allocated by the
// constructor that threw, and an assignment that throws leaves the piece as it was.
class Piece {
 public:
  // Called on every cube in array order; it may change the cube in place.
  using CubeVisitor = void (*)(Cube& cube, void* context);

  // One element of the piece list: a brace list of cube tokens, kept in text order.
  explicit Piece(const TextSpan& element);
  // `cube_count` cubes at (0, 0, 0); a negative count gives no cubes.
  explicit Piece(int32_t cube_count);
  Piece(const Piece& other);
  Piece& operator=(const Piece& other);
  ~Piece();

  void for_each_cube(CubeVisitor visitor, void* context, bool normalize_after);
  // Moves every cube; keeps the cube order and may leave negative coordinates.
  void translate(int32_t dx, int32_t dy, int32_t dz);
  // Quarter turns, positive by the right-hand rule, and the mirror across x = 0; each normalizes.
  void rotate_x();
  void rotate_y();
  void rotate_z();
  void mirror_x();
  // Least and greatest coordinates over the cubes; all six are 0 for a piece without cubes.
  void bounds(int32_t& min_x, int32_t& min_y, int32_t& min_z, int32_t& max_x, int32_t& max_y,
              int32_t& max_z) const;
  // Moves the piece so that its least coordinate on each axis is 0 and sorts the cubes into scan
  // order.
  void normalize();

  int32_t count = 0;
  Cube** cubes = nullptr;

 private:
  void release();
  // A new array of copies of other's cubes; on a failed allocation, nothing is left allocated.
  static Cube** copy_cubes(const Piece& other);
};

// Cube by cube in array order; a piece that is a prefix of another comes first.
int compare_pieces(const Piece& a, const Piece& b);
