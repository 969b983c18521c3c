#pragma once

#include <cstdint>

#include "pieces/orientations.h"
#include "solver/ordered_search.h"

// Receives the pieces of one solution: twelve pieces in table order, each holding the cubes of
// its cells at their box positions in scan order. The list is valid during the call only; the
// handler neither keeps nor frees it.
using SolutionHandler = void (*)(PieceList pieces, void* context);

// What enumerate_solutions gives the search.
struct HandlerContext {
  SolutionHandler handler;
  void* context;
};

// Calls the handler once per solution of an unprepared table, in the order of the search. The
// table is only read.
void enumerate_solutions(const OrientationTable table, SolutionHandler handler, void* context);

// The search behind enumerate_solutions, with the boards as the search reports them: the same
// solutions in the same order, for a caller that turns them into pieces elsewhere.
void enumerate_boards(const OrientationTable table, SolutionCallback callback, void* context);

// The search callback of enumerate_solutions: the board as pieces, handed to the handler.
void forward_solution(const Board& board, const Placement* placements, void* context);

// The pieces of a full board (every cell a piece index from 0 to 11, at most six cells a piece)
// as a new list the caller frees with free_piece_list.
PieceList board_to_pieces(const Board& board);
