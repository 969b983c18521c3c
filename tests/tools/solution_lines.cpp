// Prints the placements of every solution of a first-piece range, one line each, as the solution
// lines show them ("1a.2b...", without number and date), by the fast or the reference search.
// Usage: solution_lines fast|reference FROM TO

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solver/ordered_search.h"
#include "solver/reference_search.h"
#include "solver_support.h"

namespace {

void print_placements(const Board&, const Placement* placements, void*) {
  for (int32_t d = 0; d < PIECE_COUNT; ++d)
    std::printf("%s%d%c", d > 0 ? "." : "", placements[d].piece + 1,
                'a' + placements[d].orientation);
  std::putchar('\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: solution_lines fast|reference FROM TO\n");
    return 1;
  }
  const OrientationTableHolder prepared = prepared_builtin_table();
  const auto from = static_cast<int32_t>(std::atoi(argv[2]));
  const auto to = static_cast<int32_t>(std::atoi(argv[3]));
  if (std::strcmp(argv[1], "reference") == 0)
    reference_search_solutions(prepared.get(), print_placements, nullptr, from, to);
  else
    search_solutions(prepared.get(), print_placements, nullptr, from, to);
  return std::fflush(stdout) == 0 ? 0 : 2;
}
