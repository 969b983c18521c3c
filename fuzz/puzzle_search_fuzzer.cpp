// The general puzzle engine against the plain count of every filling, on small puzzles that the
// input makes: its bytes, two at a time, are the numbers random_puzzle draws (a connected shape of
// 4 to 10 cells cut into connected pieces of one to four cubes), and its first byte says whether
// mirror images count as one. The count, the number of listed solutions and each first piece's
// count must be the number of classes that the plain count finds, and every listed solution a class
// of its own; the sorted listing, with a key buffer of one to four keys or the default one (the
// first byte again), must list exactly what the ordered search lists, in its order. Puzzles of
// more than six pieces are passed over.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "puzzle_support.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/puzzle_tables.h"

namespace {

constexpr int32_t MOST_PIECES = 6;

struct Listed {
  const Puzzle* puzzle;
  const PuzzleTables* tables;
  std::set<Filling> classes;
  uint64_t count = 0;
};

// The class of each listed solution, from the piece on each of its cells.
void collect(const Placement* placements, const Cells* cells, void* context) {
  auto& listed = *static_cast<Listed*>(context);
  std::vector<int32_t> board(static_cast<std::size_t>(listed.tables->cell_count), -1);
  for (int32_t d = 0; d < listed.tables->piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      board[static_cast<std::size_t>(
          listed.tables->cell_of_bit[static_cast<std::size_t>(std::countr_zero(c))])] =
          placements[d].piece;
  listed.classes.insert(class_of(*listed.puzzle, board));
  ++listed.count;
}

// Every listed solution as its placements and cells, in order.
struct Kept {
  int32_t pieces;
  std::vector<Placement> placements;
  std::vector<Cells> cells;
};

void keep(const Placement* placements, const Cells* cells, void* context) {
  auto& kept = *static_cast<Kept*>(context);
  kept.placements.insert(kept.placements.end(), placements, placements + kept.pieces);
  kept.cells.insert(kept.cells.end(), cells, cells + kept.pieces);
}

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool mirror = data[0] % 2 == 1;
  std::size_t next = 1;
  // Past the input's end the numbers come from a generator seeded by the input, since
  // random_puzzle draws until its shape and pieces are whole.
  uint64_t state = size;
  for (std::size_t k = 0; k < size; ++k) state = state * 31 + data[k];
  const auto draw = [&]() -> uint32_t {
    if (next + 1 < size) {
      const auto value = static_cast<uint32_t>(data[next] << 8 | data[next + 1]);
      next += 2;
      return value;
    }
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<Cube> cells;
  const std::string pieces = random_puzzle(draw, cells);
  const Puzzle puzzle = make_puzzle(pieces, cells, mirror);
  // The plain count tells identical pieces apart, so m of a kind cost it m! times the work: more
  // than six pieces (seven monominoes and more) would keep it from a quick answer.
  if (list_length(puzzle.pieces.get()) > MOST_PIECES) return 0;
  const PlainCount plain = plain_count(puzzle);
  const auto tables = make_puzzle_tables(puzzle);
  const SolutionCount count = count_puzzle_solutions(*tables, -1);
  require(count == plain.classes.size());
  require(count_puzzle_solutions(*make_puzzle_tables(puzzle, TablesFor::counting), -1) == count);
  require(count_puzzle_solutions(*make_count_tables(puzzle), -1) == count);
  Listed listed{&puzzle, tables.get(), {}, 0};
  list_puzzle_solutions(*tables, -1, collect, &listed);
  require(listed.count == count && listed.classes == plain.classes);
  Kept ordered{tables->piece_count, {}, {}};
  list_puzzle_solutions(*tables, -1, keep, &ordered);
  Kept sorted{tables->piece_count, {}, {}};
  sorted_list_puzzle_solutions(*tables, -1, keep, &sorted, data[0] / 2 % 5);
  require(sorted.placements == ordered.placements && sorted.cells == ordered.cells);
  const std::vector<int32_t> firsts = first_cell_pieces(*tables);
  require(std::accumulate(firsts.begin(), firsts.end(), SolutionCount{0},
                          [&tables](SolutionCount sum, int32_t piece) {
                            return sum + count_puzzle_solutions(*tables, piece);
                          }) == count);
  return 0;
}
