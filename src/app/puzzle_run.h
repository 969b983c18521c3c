#pragma once

#include <cstdint>
#include <ostream>

#include "files/solution_files.h"
#include "pieces/puzzle.h"

// Counts the classes of solutions of a valid puzzle, writing a line for each to the stream when
// there is one: on the calling thread when threads is 0, otherwise as -threads counts, at most
// `threads` searching at a time under the user's thread budget (-1 meaning as many as there are
// pieces that can cover the first cell); with lines, worker i numbers those with piece i on the
// first cell (run/parallel_count.h).
uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines);

// Writes every solution of a valid puzzle as the numbered files of write_solution_file, in the
// order of the solution lines, with the failure rules of solution_files.h.
void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files);
