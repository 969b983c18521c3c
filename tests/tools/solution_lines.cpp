// Prints the placements of every solution of the built-in puzzle with a first piece in a range,
// one line each, as the solution lines show them ("1a.2b...", without number and date), by the
// reference search. Usage: solution_lines FROM TO

#include <cstdio>
#include <cstdlib>

#include "oracle_support.h"

namespace {

void print_placements(const Board&, const Placement* placements, void*) {
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    std::printf("%s%d%c", d > 0 ? "." : "", placements[d].piece + 1,
                'a' + placements[d].orientation);
  std::putchar('\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: solution_lines FROM TO\n");
    return 1;
  }
  const OrientationTableHolder prepared = prepared_builtin_table();
  const auto from = static_cast<int32_t>(std::atoi(argv[1]));
  const auto to = static_cast<int32_t>(std::atoi(argv[2]));
  reference_search_solutions(prepared.get(), print_placements, nullptr, from, to);
  return std::fflush(stdout) == 0 ? 0 : 2;
}
