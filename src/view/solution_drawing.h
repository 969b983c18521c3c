#pragma once

#include <ostream>
#include <string>

#include "view/view_scene.h"

// A solution drawn as text, to be read without a manual: a line that says what is drawn, then the
// layers z = 1, 2, ... side by side (one below the other where they would pass DRAWING_WIDTH
// columns), each a grid of the pieces' symbols seen from above, x to the right and y upwards, a
// blank for a cell of no piece (a hole in the shape), then the key from symbol to piece number.
// A symbol is a letter, A to Z then a to z, where there are at most 52 pieces, else the piece
// number in two digits. No line ends in a blank.

constexpr std::size_t DRAWING_WIDTH = 80;

// The symbol of piece `number` (from 1) of `pieces`.
std::string piece_symbol(int32_t number, int32_t pieces);

void write_solution_drawing(std::ostream& out, const ViewScene& scene);
