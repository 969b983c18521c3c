#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"
#include "solver/ordered_search.h"

// What counting passes through the search to print_solution_line: the counter of whoever started
// the search (it outlives the search) and the stream for solution lines, or null to only count.
struct CountContext {
  int32_t* counter;
  std::ostream* stream;
};

// Counts the solutions of an unprepared table on the calling thread, writing one line per
// solution to the stream when there is one. Without a stream the number comes from the packing
// search where that takes the table (packing_search.h), and from the ordered search otherwise.
// The table is only read.
int32_t count_solutions(const OrientationTable table, std::ostream* stream);

// The counting callback. It adds one to the context's counter (outside any lock: every searching
// thread has a counter of its own) and, with a stream, writes the solution line
//   #<n> <piece><letter>.<piece><letter>...(twelve) @<ctime text, with its line end>
// numbered by that counter, and flushes it, all under one lock for the whole process, so that
// lines from several threads come out whole and in the order of their time stamps.
void print_solution_line(const Board& board, const Placement* placements, void* context);

// The most pieces a solution line names.
constexpr int32_t MAX_LINE_PIECES = 64;
// The longest date text a line takes; a longer one is left out.
constexpr std::size_t MAX_DATE_LENGTH = 32;
// The most characters a solution line of `pieces` pieces takes.
constexpr std::size_t solution_line_room(int32_t pieces) {
  return 24 + 4 * static_cast<std::size_t>(pieces) + MAX_DATE_LENGTH;
}

// The line of print_solution_line for a solution of `pieces` pieces (at most MAX_LINE_PIECES),
// numbered `number`, written and flushed under the lock of print_solution_line; a stream that
// fails asks every search to stop.
void write_solution_line(std::ostream& stream, uint64_t number, const Placement* placements,
                         int32_t pieces);

// The twelve placements of one solution, kept for a line written later.
using SolutionPlacements = std::array<Placement, PIECE_COUNT>;
// The most characters a line of the built-in puzzle takes.
constexpr std::size_t SOLUTION_LINE_ROOM = solution_line_room(PIECE_COUNT);

// The lines print_solution_line would write for `count` solutions one after another, numbered on
// from the context's counter, written with one write and one flush under the same lock, all dated
// when the lock is taken. `text` is room for count * SOLUTION_LINE_ROOM characters; nothing is
// allocated.
void print_solution_lines(const SolutionPlacements* solutions, std::size_t count,
                          const CountContext& context, char* text);
