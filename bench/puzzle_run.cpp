// Counts one puzzle of a piece file in a box through count_puzzle, as a whole run, for the
// benchmark table: puzzle_run FILE X Y Z [mirror] [threads N] [verbose]. Prints the count.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "puzzle_support.h"
#include "run/puzzle_run.h"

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
  int32_t threads = 0;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "mirror") == 0) mirror = true;
    if (std::strcmp(argv[i], "verbose") == 0) verbose = true;
    if (std::strcmp(argv[i], "threads") == 0 && i + 1 < argc)
      threads = static_cast<int32_t>(std::atoi(argv[++i]));
  }
  const Puzzle puzzle = make_puzzle(
      text.str(), box_of(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])), mirror);
  std::cout << count_puzzle(puzzle, threads, verbose ? &std::cout : nullptr) << '\n';
  return 0;
}
