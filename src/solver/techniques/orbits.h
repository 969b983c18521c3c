#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pieces/puzzle.h"
#include "solver/puzzle_tables.h"

// The reduced piece and its orbits: one piece alone of its kind, P, is searched only on one
// placement of each orbit of the rotations that carry the shape onto itself (the representatives:
// see puzzle_tables.h, which marks them and says why every class keeps a member there). The
// search has as many roots as P has orbits rather than placements, and a solution needs the
// class test only where a rotation keeps a representative or an improper motion counts. Off, the
// counting tables have no P: every placement is searched and the class test keeps one member of
// each class (the tables of a list keep their P, which decides the member listed).

// The count's P: of the pieces alone of their kind, the one whose placements fall into the fewest
// orbits of the rotations in G that keep its kind (of those, the first that they act on freely,
// else the first); -1 for none.
template <typename Cells>
int32_t counting_piece(const PuzzleTables<Cells>& tables);

// Marks P's placements off their orbit's representative (the placement of least orientation
// index, then least anchor cell); answers whether H acts freely on them.
template <typename Cells>
bool mark_representatives(PuzzleTables<Cells>& tables);

// The pieces that could serve a count as P nearly as well as the tables' own (counting tables):
// the pieces alone of their kind whose placements fall into at most half again as many orbits of
// the rotations that keep their kind as P's, those acting on them as freely as H on P's; P
// first, the others in piece order.
// Empty without P.
template <typename Cells>
std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>& tables);

// The counting tables with, of the pieces that may serve as P (counting_candidates), the one
// whose tree is the narrowest near its top; `own` where no other is narrower or where weighing
// them would not pay.
template <typename Cells>
std::unique_ptr<PuzzleTables<Cells>> narrowest_tables(const Puzzle& puzzle,
                                               std::unique_ptr<PuzzleTables<Cells>> own);
