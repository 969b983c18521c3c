#include "pieces/orientations.h"

namespace {

// The most quarter turns about one axis before a shape repeats. Turns of well-formed pieces come
// back to their start within it; the bound keeps the loops finite for pieces whose coordinates
// saturate at the 32-bit limits and so never return exactly.
constexpr int QUARTER_TURNS = 4;

void read_piece(const TextSpan& element, void* context) {
  auto& cursor = *static_cast<Piece***>(context);
  *cursor++ = new Piece(element);
}

// The orientations gathered so far: slots [0, count) of a 25-slot list.
struct Orientations {
  PieceList list;
  int32_t count;

  bool holds(const Piece& shape) const {
    for (int32_t i = 0; i < count; ++i)
      if (compare_pieces(*list[i], shape) == 0) return true;
    return false;
  }
};

// Appends the quarter turns about z of p that are not held yet.
void add_z_turns(Orientations& found, const Piece& p) {
  Piece start(p);
  start.normalize();
  Piece shape(start);
  for (int turn = 0; turn < QUARTER_TURNS; ++turn) {
    if (found.count < ORIENTATION_SLOTS - 1 && !found.holds(shape))
      found.list[found.count++] = new Piece(shape);
    shape.rotate_z();
    if (compare_pieces(shape, start) == 0) break;
  }
}

}  // namespace

// A list of n entries and the terminator, all null until made: a list that is being built is
// always well formed, so its holder frees what was made when an allocation fails part way.
PieceListHolder empty_piece_list(int32_t n) {
  return PieceListHolder(new Piece*[static_cast<std::size_t>(n) + 1]());
}

PieceList parse_piece_list(const char* text) {
  const TextSpan body = TextSpan::list_body(text);
  const int32_t n = body.element_count();
  PieceListHolder list = empty_piece_list(n);
  Piece** cursor = list.get();
  body.for_each_element(read_piece, &cursor);
  return list.release();
}

PieceList copy_piece_list(const PieceList list) {
  const int32_t n = list_length(list);
  PieceListHolder copy = empty_piece_list(n);
  for (int32_t j = 0; j < n; ++j) copy.get()[j] = new Piece(*list[j]);
  return copy.release();
}

void free_piece_list(PieceList list) {
  if (list == nullptr) return;
  for (Piece** entry = list; *entry != nullptr; ++entry) delete *entry;
  delete[] list;
}

PieceList make_orientations(const Piece& piece) {
  PieceListHolder list = empty_piece_list(ORIENTATION_SLOTS - 1);
  Orientations found{list.get(), 0};
  Piece base(piece);
  base.normalize();

  Piece current(base);
  for (int turn = 0; turn < QUARTER_TURNS; ++turn) {
    add_z_turns(found, current);
    current.rotate_x();
    if (compare_pieces(current, base) == 0) break;
  }

  current = base;
  current.rotate_y();
  if (compare_pieces(current, base) != 0) {
    add_z_turns(found, current);
    current.rotate_y();
    current.rotate_y();
    add_z_turns(found, current);
  }
  return list.release();
}

PieceList make_planar_orientations(const Piece& piece) {
  PieceListHolder list = empty_piece_list(QUARTER_TURNS);
  Orientations found{list.get(), 0};
  add_z_turns(found, piece);
  return list.release();
}

OrientationTableHolder empty_orientation_table(int32_t n) {
  return OrientationTableHolder(new PieceList[static_cast<std::size_t>(n) + 1]());
}

OrientationTable make_orientation_table(const PieceList pieces, bool planar) {
  const int32_t n = list_length(pieces);
  OrientationTableHolder table = empty_orientation_table(n);
  for (int32_t i = 0; i < n; ++i)
    table.get()[i] = planar ? make_planar_orientations(*pieces[i]) : make_orientations(*pieces[i]);
  return table.release();
}

void free_orientation_table(OrientationTable table) {
  if (table == nullptr) return;
  for (PieceList* entry = table; *entry != nullptr; ++entry) free_piece_list(*entry);
  delete[] table;
}
