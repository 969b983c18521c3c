#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "files/solution_files.h"
#include "pieces/puzzle.h"

// Counts the solutions of a valid puzzle: on the calling thread when threads is 0, otherwise as
// -threads counts, at most `threads` searching at a time under the user's thread budget (-1
// meaning as many as there are pieces that can cover the first cell): without a stream in many
// small parts taken from one queue; with a stream as one worker per piece that can cover the
// first cell, each numbering its own solution lines from 1 in solution order, their parts taken
// from one queue and the lines held until the parts before them are written. The built-in
// puzzle is counted by the searches that count it today, with every output as before.
uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines);

// Writes every solution of a valid puzzle as the numbered files of write_solution_file, in the
// order of the solution lines, with the failure rules of write_solution_files.
void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files);

// One solution of a puzzle: its placements in the order of its line, and the piece on each cell
// (CellBoard: board[k] covers puzzle.cells[k]).
struct FoundSolution {
  std::vector<Placement> placements;
  CellBoard board{};
};

// Finds solution `number` (from 1) of a valid puzzle, numbered as the lines of count_puzzle
// without threads number it, searching no further than it must: the listing is cut into parts
// in solution order, the parts before the one that holds it only counted, and that part listed.
// Returns `number` with `found` set, or the number of solutions when there are fewer.
uint64_t find_puzzle_solution(const Puzzle& puzzle, uint64_t number, FoundSolution& found);
