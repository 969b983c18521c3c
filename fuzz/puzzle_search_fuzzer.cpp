// The general puzzle engine against the plain count of every filling, on puzzles that the input
// makes: its bytes, two at a time, are the numbers that random_wide_puzzle draws (flat boxes of 20
// to 30 cells, solid boxes, Soma-like sets with mirror pairs, and random_puzzle's small shapes of
// 4 to 10 cells) or, where the first byte's lowest bit is clear, random_puzzle alone (whose
// mirroring the first byte's second bit says). The count with every technique on, with every one
// off, and with the set of techniques that the input's second byte picks (in parts, with a memo),
// the number of listed solutions and each first piece's count must agree, and with the number of
// classes that the plain count finds where that count is quick (six pieces or fewer, 20 cells or
// fewer); every listed solution must be a class of its own; the sorted listing, with a key buffer
// of one to four keys or the default one (the first byte again), must list exactly what the
// ordered search lists, in its order. Puzzles of more than MOST_CLASSES classes are passed over.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "kept_listing.h"
#include "puzzle_support.h"
#include "solver/puzzle_search.h"
#include "solver/puzzle_sorted_search.h"
#include "solver/puzzle_tables.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

// The plain count tells identical pieces apart, so m of a kind cost it m! times the work: more
// than six pieces, or 20 cells, would keep it from a quick answer.
constexpr int32_t PLAIN_PIECES = 6;
constexpr std::size_t PLAIN_CELLS = 20;
// Puzzles of more classes are passed over once counted: their counts and lists, a dozen of each,
// would take seconds where a fuzzer should run many inputs a second.
constexpr SolutionCount MOST_CLASSES = 2000;

struct Listed {
  const Puzzle* puzzle;  // null: the classes are not wanted
  const PuzzleTables<Cells>* tables;
  std::set<Filling> classes;
  uint64_t count = 0;
};

// The class of each listed solution, from the piece on each of its cells.
void collect(const Placement* placements, const Cells* cells, void* context) {
  auto& listed = *static_cast<Listed*>(context);
  ++listed.count;
  if (listed.puzzle == nullptr) return;
  std::vector<int32_t> board(static_cast<std::size_t>(listed.tables->cell_count), -1);
  for (int32_t d = 0; d < listed.tables->piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      board[static_cast<std::size_t>(
          listed.tables->cell_of_bit[static_cast<std::size_t>(lowest_bit(c))])] =
          placements[d].piece;
  listed.classes.insert(class_of(*listed.puzzle, board));
}

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool wide = data[0] % 2 == 1;
  const uint8_t switches = data[1];
  std::size_t next = 2;
  // Past the input's end the numbers come from a generator seeded by the input, since the puzzle
  // makers draw until their shape and pieces are whole.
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
  RandomPuzzle made;
  if (wide) {
    made = random_wide_puzzle(draw);
  } else {
    made.pieces = random_puzzle(draw, made.cells);
    made.mirror = data[0] / 2 % 2 == 1;
  }
  const Puzzle puzzle = make_puzzle(made.pieces, made.cells, made.mirror);
  const auto tables = make_puzzle_tables(puzzle);
  const SolutionCount count = count_puzzle_solutions(*tables, -1);
  if (count > MOST_CLASSES) return 0;
  require(count_puzzle_solutions(*make_count_tables(puzzle, PLAIN_TECHNIQUES), -1) == count);
  const bool plain =
      list_length(puzzle.pieces.get()) <= PLAIN_PIECES && made.cells.size() <= PLAIN_CELLS;
  const PlainCount classes = plain ? plain_count(puzzle) : PlainCount{};
  if (plain) require(count == classes.classes.size());
  require(count_puzzle_solutions(*make_puzzle_tables(puzzle, TablesFor::counting), -1) == count);
  require(count_puzzle_solutions(*make_count_tables(puzzle), -1) == count);
  // The techniques that the second byte's bits leave on, counted in parts with one memo.
  Techniques picked;
  for (std::size_t k = 0; k < TECHNIQUES.size(); ++k)
    picked.*TECHNIQUES[k].on = (switches >> k & 1) != 0;
  const auto some = make_count_tables(puzzle, picked);
  PuzzleCountMemo<Cells> memo = make_count_memo(*some);
  const PuzzleCountParts<Cells> parts = split_puzzle_count(*some, 16, 100000);
  SolutionCount sum = 0;
  for (std::size_t k = 0; k < parts.ends.size(); ++k)
    sum += count_puzzle_part(*some, parts, k, &memo);
  require(sum == count);
  Listed listed{plain ? &puzzle : nullptr, tables.get(), {}, 0};
  list_puzzle_solutions(*tables, -1, collect, &listed);
  require(listed.count == count);
  if (plain) require(listed.classes == classes.classes);
  KeptListing<Cells> ordered{tables->piece_count, {}, {}};
  list_puzzle_solutions(*tables, -1, keep_listed<Cells>, &ordered);
  KeptListing<Cells> sorted{tables->piece_count, {}, {}};
  sorted_list_puzzle_solutions(*make_list_tables(puzzle, picked), -1, keep_listed<Cells>, &sorted,
                               data[0] / 4 % 5);
  require(sorted.placements == ordered.placements && sorted.cells == ordered.cells);
  const std::vector<int32_t> firsts = first_cell_pieces(*tables);
  require(std::accumulate(firsts.begin(), firsts.end(), SolutionCount{0},
                          [&tables](SolutionCount sum, int32_t piece) {
                            return sum + count_puzzle_solutions(*tables, piece);
                          }) == count);
  return 0;
}
