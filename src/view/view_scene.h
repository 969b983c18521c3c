#pragma once

#include <cstdint>
#include <vector>

#include "pieces/orientations.h"
#include "pieces/piece.h"

// What the views of a solution or of the input pieces draw (the text drawing, the web page, the
// glTF scene): each piece's cubes where they lie, its number and its colour, the colour of the
// piece's figure in the VRML scenes. The pieces come in the order in which a view shows them one
// by one: a solution's in the order of its line, the input pieces in file order.

struct ViewColour {
  int32_t red;  // 0 ... 255 each
  int32_t green;
  int32_t blue;
};

struct ViewPiece {
  int32_t number;  // from 1, in file order
  ViewColour colour;
  std::vector<Cube> cubes;
};

struct ViewScene {
  std::vector<ViewPiece> pieces;
  // Every cube lies in [0, size) on each axis.
  int32_t size_x = 0;
  int32_t size_y = 0;
  int32_t size_z = 0;
};

// The colour of piece i (from 0) of n, as the VRML scenes give it.
ViewColour piece_colour(int32_t i, int32_t n);

// A solution: `pieces` in file order, each holding the cells it covers (coordinates from 0), shown
// in the order of `order`, the pieces' indices (from 0) as the solution's line names them.
ViewScene solution_view(const PieceList pieces, const std::vector<int32_t>& order);

// The input pieces laid out in a row along x, as the VRML scene of the input shows them.
ViewScene input_view(const PieceList pieces);
