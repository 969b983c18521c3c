// Counts one puzzle of a piece file in a box through count_puzzle, as a whole run, for the
// benchmark table, and prints the count:
//   puzzle_run FILE X Y Z [mirror] [threads N] [verbose] [direct] [plain]
// With `direct` the table goes straight to count_solutions, the built-in puzzle's own count, so
// that one executable times the way through count_puzzle against it; with `plain` the tests'
// plain count of every filling, divided into classes, is the yardstick.

#include "run/puzzle_run.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "puzzle_support.h"
#include "run/count.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: puzzle_run FILE X Y Z [mirror] [threads N] [verbose]\n";
    return 1;
  }
  std::ifstream in(argv[1]);
  std::ostringstream text;
  text << in.rdbuf();
  bool mirror = false;
  bool verbose = false;
  bool direct = false;
  bool plain = false;
  int32_t threads = 0;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "mirror") == 0) mirror = true;
    if (std::strcmp(argv[i], "verbose") == 0) verbose = true;
    if (std::strcmp(argv[i], "direct") == 0) direct = true;
    if (std::strcmp(argv[i], "plain") == 0) plain = true;
    if (std::strcmp(argv[i], "threads") == 0 && i + 1 < argc)
      threads = static_cast<int32_t>(std::atoi(argv[++i]));
  }
  const Puzzle puzzle = make_puzzle(
      text.str(), box_of(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])), mirror);
  if (plain) {
    std::cout << plain_count(puzzle).classes.size() << '\n';
    return 0;
  }
  if (direct) {
    const OrientationTableHolder table(make_orientation_table(puzzle.pieces.get()));
    std::cout << count_solutions(table.get(), verbose ? &std::cout : nullptr) << '\n';
    return 0;
  }
  std::cout << count_puzzle(puzzle, threads, verbose ? &std::cout : nullptr) << '\n';
  return 0;
}
