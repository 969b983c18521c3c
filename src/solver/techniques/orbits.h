#pragma once

#include <memory>

#include "pieces/puzzle.h"
#include "solver/puzzle_tables.h"

// The reduced piece and its orbits: one piece alone of its kind, P, is searched only on one
// placement of each orbit of the rotations that carry the shape onto itself (the representatives:
// puzzle_tables.h chooses P, marks them and says why every class keeps a member there). The
// search has as many roots as P has orbits rather than placements, and a solution needs the
// class test only where a rotation keeps a representative or an improper motion counts. Off, the
// counting tables have no P: every placement is searched and the class test keeps one member of
// each class (the tables of a list keep their P, which decides the member listed).

// The counting tables with, of the pieces that may serve as P (counting_candidates), the one
// whose tree is the narrowest near its top; `own` where no other is narrower or where weighing
// them would not pay.
template <typename Cells>
std::unique_ptr<PuzzleTables<Cells>> narrowest_tables(const Puzzle& puzzle,
                                                      std::unique_ptr<PuzzleTables<Cells>> own);
