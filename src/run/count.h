#pragma once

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

// The lines write_solution_line would write for `count` solutions of `pieces` placements each
// (at most MAX_LINE_PIECES), one after another in `solutions`, numbered on from `number` (which
// ends at the last line's number), written with one write and one flush under the same lock, all
// dated when the lock is taken. `text` is room for count * solution_line_room(pieces)
// characters; nothing is allocated. A stream that fails asks every search to stop.
void write_solution_lines(std::ostream& stream, uint64_t& number, const Placement* solutions,
                          int32_t pieces, std::size_t count, char* text);
