#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "solver/puzzle_tables.h"

// The solution lines of -verbose, one per solution,
//   #<n> <piece><letter>.<piece><letter>... @<ctime text, with its line end>
// naming the pieces in the order they fill the shape (Placement), written and flushed under one
// lock for the whole process, so that lines from several threads come out whole and in the order
// of their dates. A stream that fails asks every search to stop (stop.h).

// The most pieces a solution line names.
constexpr int32_t MAX_LINE_PIECES = MOST_CELLS;
// The longest date text a line takes; a longer one is left out.
constexpr std::size_t MAX_DATE_LENGTH = 32;
// The most characters a solution line of `pieces` pieces takes.
constexpr std::size_t solution_line_room(int32_t pieces) {
  return 24 + 4 * static_cast<std::size_t>(pieces) + MAX_DATE_LENGTH;
}

// The line of a solution of `pieces` pieces (at most MAX_LINE_PIECES), numbered `number`.
void write_solution_line(std::ostream& stream, uint64_t number, const Placement* placements,
                         int32_t pieces);

// The lines write_solution_line would write for `count` solutions of `pieces` placements each
// (at most MAX_LINE_PIECES), one after another in `solutions`, numbered on from `number` (which
// ends at the last line's number), written with one write and one flush under the same lock, all
// dated when the lock is taken. `text` is room for count * solution_line_room(pieces)
// characters; nothing is allocated.
void write_solution_lines(std::ostream& stream, uint64_t& number, const Placement* solutions,
                          int32_t pieces, std::size_t count, char* text);
