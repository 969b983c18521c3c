#pragma once

// The puzzle: twelve polycubes, as a brace list of pieces, each a brace list of x.y.z cube tokens
// counted from 1. Pieces 1-8, 10 and 11 have five cubes, piece 9 four and piece 12 six: sixty
// cubes, the volume of the 3 x 4 x 5 box. The order of the pieces and of their cubes is visible:
// piece numbers in solution lines, the order the search tries pieces in, and the order and
// colours of the figures in the scenes follow it.
extern const char PIECE_SET_TEXT[];
