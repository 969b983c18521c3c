/*
 * Builds polycubes from text and moves, turns, mirrors and compares them. A piece reads its brace
 * list into an array of separately allocated cubes, and later changes go through for_each_cube,
 * which applies a small visitor function to each cube in place. Turns and the mirror then
 * normalize, so that two pieces of the same shape and orientation end up with equal cube lists and
 * compare_pieces can match them index by index. New arrays are filled inside a CubeArray and
 * handed to the piece only when complete.
 */
#include "pieces/piece.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and only then clamped:
// 2147483647 + 1 stays 2147483647.
int32_t add(int32_t a, int32_t b) {
  return saturate_to_int32(int64_t{a} + b);
}

struct Offset {
  int32_t dx, dy, dz;
};

void translate_cube(Cube& cube, void* context) {
  const auto& offset = *static_cast<const Offset*>(context);
  cube.translate(offset.dx, offset.dy, offset.dz);
}

// Maps (x, y, z) to (x, -z, y), so (0, 1, 0) becomes (0, 0, 1). A whole new Cube is built before
// the assignment, so no old coordinate is overwritten while it is still needed.
void turn_about_x(Cube& cube, void*) {
  cube = Cube(cube.x, negate_saturated(cube.z), cube.y);
}
void turn_about_y(Cube& cube, void*) {
  cube = Cube(cube.z, cube.y, negate_saturated(cube.x));
}
void turn_about_z(Cube& cube, void*) {
  cube = Cube(negate_saturated(cube.y), cube.x, cube.z);
}
void mirror_in_x(Cube& cube, void*) {
  cube.x = negate_saturated(cube.x);
}

// The context points to the caller's cursor, not to the array, so that each call fills the next
// slot.
void read_cube(const TextSpan& element, void* context) {
  auto& cursor = *static_cast<Cube***>(context);
  *cursor++ = new Cube(element);
}

// Compares instead of subtracting, because the difference of two extreme coordinates could
// overflow.
int sign(int32_t a, int32_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

Cube::Cube(const TextSpan& token) {
  char buffer[128] = {};
  if (token.text != nullptr && !token.empty()) {
    // At most 127 bytes are copied into the zeroed 128, so the last byte stays the terminator.
    const int32_t length = std::min(token.end - token.begin, int32_t{127});
    std::memcpy(buffer, token.text + token.begin, static_cast<std::size_t>(length));
  }
  parse(buffer);
}

void Cube::parse(const char* token) {
  *this = Cube();
  if (token == nullptr) return;
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  const char* next = token;
  if (!read_saturated_decimal(next, first) || *next != '.') return;
  ++next;
  if (!read_saturated_decimal(next, second) || *next != '.') return;
  ++next;
  if (!read_saturated_decimal(next, third)) return;
  // The fields change only once all three numbers are read; what follows the third is not looked
  // at. The token 1.2.3 gives (0, 1, 2).
  x = add(first, -1);
  y = add(second, -1);
  z = add(third, -1);
}

void Cube::translate(int32_t dx, int32_t dy, int32_t dz) {
  x = add(x, dx);
  y = add(y, dy);
  z = add(z, dz);
}

int compare_cubes(const Cube& a, const Cube& b) {
  if (a.z != b.z) return sign(a.z, b.z);
  if (a.y != b.y) return sign(a.y, b.y);
  return sign(a.x, b.x);
}

namespace {

// Frees the first `count` cubes and the array; null entries are skipped.
void free_cubes(Cube** cubes, int32_t count) {
  if (cubes == nullptr) return;
  for (int32_t i = 0; i < count; ++i) delete cubes[i];
  delete[] cubes;
}

// The cubes of a piece being made: null until each is made, so that an allocation that fails
// part way frees exactly those made before it, and the piece is never left half built.
class CubeArray {
 public:
  explicit CubeArray(int32_t count)
      : count_(count), cubes_(new Cube*[static_cast<std::size_t>(count)]()) {}
  ~CubeArray() { free_cubes(cubes_, count_); }
  CubeArray(const CubeArray&) = delete;
  CubeArray& operator=(const CubeArray&) = delete;
  Cube** get() const { return cubes_; }
  // Leaves null behind, so the destructor then frees nothing.
  Cube** release() { return std::exchange(cubes_, nullptr); }

 private:
  int32_t count_;
  Cube** cubes_;
};

}  // namespace

Piece::Piece(const TextSpan& element) {
  const TextSpan body = TextSpan::list_body(element);
  const int32_t n = body.element_count();
  CubeArray made(n);
  Cube** cursor = made.get();
  body.for_each_element(read_cube, &cursor);
  cubes = made.release();
  count = n;
}

Piece::Piece(int32_t cube_count) {
  const int32_t n = std::max(cube_count, int32_t{0});
  CubeArray made(n);
  for (int32_t i = 0; i < n; ++i) made.get()[i] = new Cube();
  cubes = made.release();
  count = n;
}

Piece::Piece(const Piece& other) {
  cubes = copy_cubes(other);
  count = other.count;
}

Piece& Piece::operator=(const Piece& other) {
  if (this != &other) {
    Cube** made = copy_cubes(other);  // first, so that a failed copy leaves this piece as it was
    release();
    cubes = made;
    count = other.count;
  }
  return *this;
}

Piece::~Piece() {
  release();
}

void Piece::release() {
  // Needs the old count to reach each cube, so the count is cleared afterwards.
  free_cubes(cubes, count);
  cubes = nullptr;
  count = 0;
}

Cube** Piece::copy_cubes(const Piece& other) {
  CubeArray made(other.count);
  for (int32_t i = 0; i < other.count; ++i) made.get()[i] = new Cube(*other.cubes[i]);
  return made.release();
}

void Piece::for_each_cube(CubeVisitor visitor, void* context, bool normalize_after) {
  for (int32_t i = 0; i < count; ++i) visitor(*cubes[i], context);
  if (normalize_after) normalize();
}

void Piece::translate(int32_t dx, int32_t dy, int32_t dz) {
  Offset offset{dx, dy, dz};
  for_each_cube(translate_cube, &offset, false);
}

void Piece::rotate_x() {
  for_each_cube(turn_about_x, nullptr, true);
}
void Piece::rotate_y() {
  for_each_cube(turn_about_y, nullptr, true);
}
void Piece::rotate_z() {
  for_each_cube(turn_about_z, nullptr, true);
}
void Piece::mirror_x() {
  for_each_cube(mirror_in_x, nullptr, true);
}

void Piece::bounds(int32_t& min_x, int32_t& min_y, int32_t& min_z, int32_t& max_x, int32_t& max_y,
                   int32_t& max_z) const {
  min_x = min_y = min_z = max_x = max_y = max_z = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Cube& c = *cubes[i];
    // The first cube seeds all six bounds; otherwise the starting zeros would count as a cube, and
    // x values 2 and 3 would give a minimum of 0.
    if (i == 0 || c.x < min_x) min_x = c.x;
    if (i == 0 || c.y < min_y) min_y = c.y;
    if (i == 0 || c.z < min_z) min_z = c.z;
    if (i == 0 || c.x > max_x) max_x = c.x;
    if (i == 0 || c.y > max_y) max_y = c.y;
    if (i == 0 || c.z > max_z) max_z = c.z;
  }
}

void Piece::normalize() {
  int32_t min_x, min_y, min_z, max_x, max_y, max_z;
  bounds(min_x, min_y, min_z, max_x, max_y, max_z);
  if (min_x != 0 || min_y != 0 || min_z != 0)
    translate(negate_saturated(min_x), negate_saturated(min_y), negate_saturated(min_z));
  // Sorts the pointers, not the cubes. For example, (0, 0, 0), (0, 1, 0) turned about z becomes
  // (0, 0, 0), (-1, 0, 0), is moved to (1, 0, 0), (0, 0, 0), and sorting puts (0, 0, 0) first
  // again.
  std::sort(cubes, cubes + count,
            [](const Cube* a, const Cube* b) { return compare_cubes(*a, *b) < 0; });
}

int compare_pieces(const Piece& a, const Piece& b) {
  for (int32_t i = 0; i < a.count && i < b.count; ++i) {
    const int r = compare_cubes(*a.cubes[i], *b.cubes[i]);
    if (r != 0) return r;
  }
  return sign(a.count, b.count);
}
