#include "prepare.h"

namespace {

constexpr int32_t ALL_ROTATIONS = 24;

bool holds_mirror_image(const PieceList list) {
  Piece mirror(*list[0]);
  mirror.mirror_x();
  for (int32_t j = 0; list[j] != nullptr; ++j)
    if (compare_pieces(mirror, *list[j]) == 0) return true;
  return false;
}

// The piece to reduce: the first 24-orientation piece without its mirror image among its
// orientations, else the first 24-orientation piece, else none (-1).
int32_t reduced_piece(const OrientationTable table) {
  int32_t first = -1;
  for (int32_t i = 0; table[i] != nullptr; ++i) {
    if (list_length(table[i]) < ALL_ROTATIONS) continue;
    if (first < 0) first = i;
    if (!holds_mirror_image(table[i])) return i;
  }
  return first;
}

void half_turn(Piece& piece, int axis) {
  for (int quarter = 0; quarter < 2; ++quarter) {
    if (axis == 0) piece.rotate_x();
    if (axis == 1) piece.rotate_y();
    if (axis == 2) piece.rotate_z();
  }
}

// Removes, behind every kept entry, the images of that entry under the three half-turns. The
// list holds 24 distinct orientations, so no half-turn carries an entry onto itself.
void remove_half_turned(PieceList list) {
  int32_t n = list_length(list);
  for (int32_t b = 0; b < n; ++b) {
    for (int axis = 0; axis < 3; ++axis) {
      Piece image(*list[b]);
      half_turn(image, axis);
      for (int32_t l = b + 1; l < n;) {
        if (compare_pieces(image, *list[l]) != 0) {
          ++l;
          continue;
        }
        delete list[l];
        for (int32_t k = l; k < n; ++k) list[k] = list[k + 1];  // the terminator moves down too
        --n;
      }
    }
  }
}

void anchor(PieceList list) {
  for (int32_t j = 0; list[j] != nullptr; ++j) {
    Piece& orientation = *list[j];
    if (orientation.count == 0) continue;
    const Cube first = *orientation.cubes[0];
    orientation.translate(negate_saturated(first.x), negate_saturated(first.y),
                          negate_saturated(first.z));
  }
}

}  // namespace

OrientationTable prepare_orientation_table(const OrientationTable table) {
  const int32_t n = list_length(table);
  OrientationTableHolder holder = empty_orientation_table(n);
  const OrientationTable prepared = holder.get();
  for (int32_t i = 0; i < n; ++i) prepared[i] = copy_piece_list(table[i]);

  const int32_t reduced = reduced_piece(prepared);
  if (reduced >= 0) remove_half_turned(prepared[reduced]);
  for (int32_t i = 0; i < n; ++i) anchor(prepared[i]);
  return holder.release();
}
