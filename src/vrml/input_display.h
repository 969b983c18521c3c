#pragma once

#include <ostream>

#include "pieces/orientations.h"

// Copies of the pieces laid out in a row along x, in list order: each keeps its orientation and
// cube order, has its lowest y and z at 0, and one empty column lies between neighbours.
PieceListHolder lay_out_in_a_row(const PieceList pieces);

// Writes the scene of copies of the pieces laid out in a row along x, in list order: each keeps
// its orientation and cube order, has its lowest y and z at 0, and one empty column lies between
// neighbours. The pieces themselves are only read.
void write_input_display(std::ostream& out, const PieceList pieces);
