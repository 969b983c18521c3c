/*
 * Copies each piece, shifts the copy by its own bounds into a row, and passes that row to the VRML
 * scene writer.
 */
#include "vrml/input_display.h"

#include "vrml/vrml_writer.h"

PieceListHolder lay_out_in_a_row(const PieceList pieces) {
  const int32_t n = list_length(pieces);
  PieceListHolder laid_out = empty_piece_list(n);
  PieceList row = laid_out.get();
  int32_t start = 0;
  for (int32_t i = 0; i < n; ++i) {
    row[i] = new Piece(*pieces[i]);
    int32_t min_x, min_y, min_z, max_x, max_y, max_z;
    row[i]->bounds(min_x, min_y, min_z, max_x, max_y, max_z);
    row[i]->translate(saturate_to_int32(int64_t{start} - min_x), negate_saturated(min_y),
                      negate_saturated(min_z));
    // Bounds are inclusive: x 3 to 5 moves to 0 to 2, and 5 - 3 + 2 = 4 leaves column 3 empty.
    start = saturate_to_int32(int64_t{start} + max_x - min_x + 2);
  }
  return laid_out;
}

void write_input_display(std::ostream& out, const PieceList pieces) {
  write_vrml_scene(out, lay_out_in_a_row(pieces).get());
}
