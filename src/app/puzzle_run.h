#pragma once

#include <cstdint>
#include <ostream>

#include "files/solution_files.h"
#include "pieces/puzzle.h"
#include "solver/solution_count.h"

// Counts the solutions of a valid puzzle: on the calling thread when threads is 0, otherwise as
// -threads counts, at most `threads` searching at a time under the user's thread budget (-1
// meaning as many as there are pieces that can cover the first cell): without a stream in many
// small parts taken from one queue; with a stream as one worker per piece that can cover the
// first cell, each numbering its own solution lines from 1 in solution order, their parts taken
// from one queue and the lines held until the parts before them are written. The built-in
// puzzle is counted by the searches that count it today, with every output as before.
SolutionCount count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines);

// Writes every solution of a valid puzzle as the numbered files of write_solution_file, in the
// order of the solution lines, with the failure rules of write_solution_files.
void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files);
