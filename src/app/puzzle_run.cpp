#include "app/puzzle_run.h"

#include "run/parallel_count.h"
#include "solver/count_order.h"
#include "solver/puzzle_search.h"

uint64_t count_puzzle(const Puzzle& puzzle, int32_t threads, std::ostream* lines) {
  if (lines != nullptr) return list_in_parts(*make_list_tables(puzzle), threads, *lines);
  // Nothing listed, the count may search the shape turned into an order of its own, with tables
  // of its own.
  return count_in_parts(*make_count_tables(turned_for_count(puzzle)), threads);
}

void write_puzzle_files(const Puzzle& puzzle, SolutionFiles& files) {
  write_listed_files(*make_list_tables(puzzle), files);
}
