#pragma once

#include <cstdint>
#include <memory>

#include "pieces/piece.h"

// A PieceList is a null-terminated array of owned Piece pointers: the input set, the orientations
// of one piece, the pieces of one solution or the pieces laid out for display. An
// OrientationTable is a null-terminated array of owned PieceLists; entry i holds the distinct
// orientations of input piece i and shares no Piece or Cube with the list it was built from.
// Each kind has one free operation, which destroys every entry before the null, then the array,
// and does nothing for a null list.
using PieceList = Piece**;
using OrientationTable = PieceList*;

// At most 24 rotations, and the terminator.
constexpr int32_t ORIENTATION_SLOTS = 25;

// One Piece per element of the outer brace list, in text order.
PieceList parse_piece_list(const char* text);
// A deep copy: new Pieces with new Cubes, in the same order; an empty list for a null one.
PieceList copy_piece_list(const PieceList list);
void free_piece_list(PieceList list);

// The number of entries before the null terminator; 0 for a null list.
template <typename Entry>
int32_t list_length(Entry* const* list) {
  int32_t length = 0;
  if (list != nullptr)
    while (list[length] != nullptr) ++length;
  return length;
}

// The distinct rotations of a piece, each normalized, in generation order: the piece itself,
// then one, two and three quarter turns about x, then one and three about y, each followed by
// zero to three quarter turns about z; shapes equal to an earlier one are left out. Entry 0 is
// the normalized piece. Mirror images are never generated.
PieceList make_orientations(const Piece& piece);
// The distinct quarter turns of a piece about z, each normalized: zero to three turns, shapes
// equal to an earlier one left out. The piece is never turned over, so it keeps its up and down
// and, if flat, its face: a piece and its mirror image in the plane stay two pieces.
PieceList make_planar_orientations(const Piece& piece);
// Entry i: make_orientations of piece i, or with `planar` make_planar_orientations.
OrientationTable make_orientation_table(const PieceList pieces, bool planar = false);
void free_orientation_table(OrientationTable table);

// Owners for code that holds lists across early returns (main, tests).
struct PieceListFree {
  void operator()(PieceList list) const { free_piece_list(list); }
};
struct OrientationTableFree {
  void operator()(OrientationTable table) const { free_orientation_table(table); }
};
using PieceListHolder = std::unique_ptr<Piece*, PieceListFree>;
using OrientationTableHolder = std::unique_ptr<PieceList, OrientationTableFree>;

// A list or table of n null entries and the terminator, to be filled in order: while it is being
// filled it stays well formed, so its holder frees exactly what was made when an allocation fails
// part way (std::bad_alloc). Every operation above that builds a list does the same: a failed
// allocation leaves nothing allocated.
PieceListHolder empty_piece_list(int32_t n);
OrientationTableHolder empty_orientation_table(int32_t n);
