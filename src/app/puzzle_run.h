#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "files/solution_files.h"
#include "pieces/puzzle.h"
#include "solver/solution_count.h"

// Counts the classes of solutions of a valid puzzle, writing a line for each to the stream when
// there is one: on the calling thread when threads is 0, otherwise as -threads counts, at most
// `threads` searching at a time under the user's thread budget (-1 meaning as many as there are
// pieces that can cover the first cell); with lines, worker i numbers those with piece i on the
// first cell (run/parallel_count.h).
SolutionCount count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines);

// Writes every solution of a valid puzzle as the numbered files of write_solution_file, in the
// order of the solution lines, with the failure rules of solution_files.h.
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
