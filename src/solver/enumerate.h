#pragma once

#include <cstdint>

#include "pieces/orientations.h"
#include "solver/search.h"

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

// The search callback of enumerate_solutions: the board as pieces, handed to the handler.
void forward_solution(const Board& board, const Placement* placements, void* context);

// The pieces of a full board (every cell a piece index from 0 to 11, at most six cells a piece)
// as a new list the caller frees with free_piece_list.
PieceList board_to_pieces(const Board& board);

// The context of write_solution_file: solution n goes to "kelm.<n>.wrl" in the current
// directory, numbered from 1 in the order found. A number whose file fails is used up all the
// same, so a file's number always names the same solution.
struct SolutionFiles {
  int32_t number = 0;
  int32_t failed = 0;
};

// Writes one solution as a scene file, replacing a file of that name. A file that cannot be
// opened or completely written is reported on standard error with its name and the reason,
// counted in `failed`, and removed rather than left incomplete.
void write_solution_file(PieceList pieces, void* context);
