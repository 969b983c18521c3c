#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/orientations.h"
#include "pieces/puzzle.h"

// The text forms of a puzzle, read strictly. A piece text is one brace list of pieces, each a
// brace list of cube tokens; a shape text is one brace list of cube tokens, the cells to fill.
// A cube token is x.y.z: three decimal numbers from 1 to COORDINATE_MAX joined by points. Any
// white space (blanks, tabs, line ends) may stand between tokens, and "#" starts a comment that
// runs to the end of the line. The text of the built-in set is such a text.
//
// Unlike parse_piece_list, which reads whatever it is given and degrades, these readers accept
// only well-formed text and otherwise give one line that says what is wrong and where, such as
// "line 2, column 5: '1.2' is not a cube x.y.z" (columns count characters from 1). They take any
// bytes: a text that is not UTF-8, or holds control characters other than white space, is refused
// as not text, so a fault can always be shown to the user as it stands.
//
// Every reader returns its fault, and an empty string when the text was read; only then is its
// out-value set.

constexpr int32_t PUZZLE_CELLS_MAX = 256;
constexpr int32_t COORDINATE_MAX = 1000;

// Pieces in text order, each with its cubes in text order: at least one piece, none empty, none
// with a cube twice, and each one piece: its cubes all joined face to face.
std::string read_piece_text(std::string_view text, PieceListHolder& pieces);

// Cells distinct, at most PUZZLE_CELLS_MAX of them, moved so that the least coordinate on each
// axis is 0 and sorted into scan order: the `cells` of a Puzzle.
std::string read_shape_text(std::string_view text, std::vector<Cube>& cells);

// Every cell of an x by y by z box, in scan order; sizes must be positive with a product of at
// most PUZZLE_CELLS_MAX.
std::vector<Cube> box_cells(int32_t x, int32_t y, int32_t z);

// Whether the pieces can fill the cells at all: no piece has more cubes than there are cells, and
// the cubes add up to the cells. `cells_name` names the cells in the fault ("the box 3x4x5").
std::string check_puzzle_sizes(const Puzzle& puzzle, std::string_view cells_name);

// The pieces as a piece text on one line, in the form of the built-in set's text: "{" pieces
// joined by ", " "}", each piece "{" tokens joined by ", " "}". No line end follows.
void write_piece_text(std::ostream& out, const PieceList pieces);
