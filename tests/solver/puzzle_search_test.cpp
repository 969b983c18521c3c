// The general engine against the plain count of every filling, divided into classes in the
// test, and against published counts.

#include "solver/puzzle_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle_support.h"
#include "sanitized.h"
#include "solver/count_order.h"
#include "solver/techniques/orbits.h"

namespace {

// The engine's tables and searches are checked for every width of set of cells a puzzle may
// take (solver/board.h); the published counts and the choices of the tables, on one word.
template <typename Cells>
struct Listed {
  const PuzzleTables<Cells>* tables;
  std::vector<std::vector<Placement>> keys;
  std::vector<std::vector<int32_t>> boards;  // the piece on each cell
};

template <typename Cells>
void collect(const Placement* placements, const Cells* cells, void* context) {
  auto& listed = *static_cast<Listed<Cells>*>(context);
  const int32_t n = listed.tables->piece_count;
  listed.keys.emplace_back(placements, placements + n);
  std::vector<int32_t> board(static_cast<std::size_t>(listed.tables->cell_count), -1);
  for (int32_t d = 0; d < n; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1)
      board[static_cast<std::size_t>(
          listed.tables->cell_of_bit[static_cast<std::size_t>(lowest_bit(c))])] =
          placements[d].piece;
  listed.boards.push_back(board);
}

bool key_less(const std::vector<Placement>& a, const std::vector<Placement>& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](const Placement& x, const Placement& y) {
        return std::pair(x.piece, x.orientation) < std::pair(y.piece, y.orientation);
      });
}

template <typename Cells>
using MakeTables = std::unique_ptr<const PuzzleTables<Cells>> (*)(const Puzzle&);

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> listing_tables(const Puzzle& puzzle) {
  return make_puzzle_tables<Cells>(puzzle, TablesFor::listing);
}

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> counting_tables(const Puzzle& puzzle) {
  return make_puzzle_tables<Cells>(puzzle, TablesFor::counting);
}

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> counting_tables_led(const Puzzle& puzzle) {
  std::unique_ptr<PuzzleTables<Cells>> tables =
      build_puzzle_tables<Cells>(puzzle, TablesFor::counting);
  choose_constrained(*tables);
  return tables;
}

// Every kind of tables the engine searches with: either choice of P, and the count's P with its
// constrained kinds after it or without, and as a count without lines and a list choose.
template <typename Cells>
struct TablesCase {
  const char* name;
  MakeTables<Cells> make;
};
template <typename Cells>
constexpr TablesCase<Cells> TABLES[] = {
    {"listing tables", listing_tables<Cells>},
    {"counting tables", counting_tables<Cells>},
    {"counting tables with constrained kinds", counting_tables_led<Cells>},
    {"the count's tables", [](const Puzzle& puzzle) { return make_count_tables<Cells>(puzzle); }},
    {"a list's tables", [](const Puzzle& puzzle) { return make_list_tables<Cells>(puzzle); }}};

// The engine's count, list and per-first-piece parts against the plain count of the puzzle, on
// tables of every kind: each lists one member of every class, its own.
template <typename Cells>
void expect_plain_classes(const Puzzle& puzzle, const PlainCount& plain, MakeTables<Cells> make) {
  const auto tables = make(puzzle);

  EXPECT_EQ(count_puzzle_solutions(*tables, -1), plain.classes.size());
  Listed<Cells> listed{tables.get(), {}, {}};
  list_puzzle_solutions(*tables, -1, collect<Cells>, &listed);
  std::set<Filling> classes;
  for (const auto& board : listed.boards) classes.insert(class_of(puzzle, board));
  EXPECT_EQ(listed.boards.size(), plain.classes.size());
  EXPECT_EQ(classes, plain.classes);
  EXPECT_TRUE(std::is_sorted(listed.keys.begin(), listed.keys.end(), key_less));

  // The workers' parts: each lists and counts its own first piece, together everything.
  uint64_t counted = 0;
  std::size_t at = 0;
  for (const int32_t first : first_cell_pieces(*tables)) {
    Listed<Cells> part{tables.get(), {}, {}};
    list_puzzle_solutions(*tables, first, collect<Cells>, &part);
    EXPECT_EQ(count_puzzle_solutions(*tables, first), part.keys.size()) << "first " << first;
    counted += part.keys.size();
    for (const auto& key : part.keys) {
      ASSERT_LT(at, listed.keys.size());
      EXPECT_EQ(key, listed.keys[at++]);
    }
  }
  EXPECT_EQ(counted, plain.classes.size());

  // The count of the shape turned into the counting search's own order.
  EXPECT_EQ(count_puzzle_solutions(*make(turned_for_count(puzzle)), -1), plain.classes.size())
      << "turned";

  // The parallel count's parts, cut at every depth from the roots to the last piece's level:
  // together they count every class once, with a memo kept from split to split as without one.
  PuzzleCountMemo<Cells> memo = make_count_memo(*tables);
  for (const std::size_t enough : {std::size_t{1}, std::size_t{8}, std::size_t{64}, SIZE_MAX}) {
    const PuzzleCountParts<Cells> parts = split_puzzle_count(*tables, enough, SIZE_MAX);
    SolutionCount sum = 0;
    SolutionCount remembered = 0;
    for (std::size_t k = 0; k < parts.ends.size(); ++k) {
      sum += count_puzzle_part(*tables, parts, k);
      remembered += count_puzzle_part(*tables, parts, k, &memo);
    }
    EXPECT_EQ(sum, plain.classes.size()) << "parts " << parts.ends.size();
    EXPECT_EQ(remembered, plain.classes.size()) << "parts " << parts.ends.size() << ", memo";
  }
}

void expect_plain_classes(const Puzzle& puzzle) {
  int32_t cubes = 0;
  for (int32_t i = 0; puzzle.pieces.get()[i] != nullptr; ++i)
    cubes += puzzle.pieces.get()[i]->count;
  ASSERT_EQ(static_cast<std::size_t>(cubes), puzzle.cells.size());
  const PlainCount plain = plain_count(puzzle);
  with_cells_for(static_cast<int32_t>(puzzle.cells.size()), [&]<typename Cells>() {
    for (const TablesCase<Cells>& tables : TABLES<Cells>) {
      SCOPED_TRACE(tables.name);
      expect_plain_classes(puzzle, plain, tables.make);
    }
    // The count with every piece alone of its kind for P, which the count's tables may choose.
    const auto counting = counting_tables<Cells>(puzzle);
    for (int32_t p = 0; p < counting->piece_count; ++p) {
      if (counting->kind_count[static_cast<std::size_t>(
              counting->kind_of[static_cast<std::size_t>(p)])] != 1)
        continue;
      const auto tables = build_puzzle_tables<Cells>(puzzle, TablesFor::counting, p);
      EXPECT_EQ(count_puzzle_solutions(*tables, -1), plain.classes.size()) << "P " << p;
    }
  });
}

// The tests below take the tables of one word of cells.
using Cells = uint64_t;

TEST(PuzzleSearch, ListsOneSolutionOfEveryClassOfThePlainCount) {
  for (const PuzzleCase& c : fixed_puzzles()) {
    // Under AddressSanitizer the plain count of the Soma cube, 11520 fillings and their images,
    // takes most of a minute; there the engine counts and lists the Soma cube all the same (the
    // published counts below), and the comparison with the plain count is the unsanitized run's.
    if (SANITIZED && std::string_view(c.name).starts_with("soma")) continue;
    SCOPED_TRACE(c.name);
    expect_plain_classes(make_puzzle(c.pieces, c.cells, c.mirror, c.planar));
  }
}

TEST(PuzzleSearch, ListsOneSolutionOfEveryClassOfThePlainCountOnShapesOfManyWords) {
  for (const PuzzleCase& c : wide_puzzles()) {
    // Under AddressSanitizer the plain counts of the pentominoes in flat boxes take minutes; the
    // other shapes there reach the same code of every width.
    if (SANITIZED && std::string_view(c.name).find("pentominoes") != std::string_view::npos)
      continue;
    SCOPED_TRACE(c.name);
    expect_plain_classes(make_puzzle(c.pieces, c.cells, c.mirror, c.planar));
  }
}

// Small solid puzzles; then with pieces kept in their plane, flat boxes of 20 to 30 cells
// (one-sided pieces, mirror pairs and repeated pieces) in turn with the small solid puzzles, where
// the pieces keep their up and down; with and without mirror images. A flat box takes some 70 ms,
// a second under AddressSanitizer, which takes the first forty planar rounds.
TEST(PuzzleSearch, AgreesWithThePlainCountOnRandomPuzzles) {
  const struct {
    uint32_t seed;
    bool planar;
    int32_t rounds;
  } runs[] = {{16, false, 300}, {28, true, SANITIZED ? 40 : 200}};
  for (const auto& run : runs) {
    std::mt19937 random(run.seed);
    const auto draw = [&random] { return static_cast<uint32_t>(random()); };
    for (int32_t round = 0; round < run.rounds; ++round) {
      std::vector<Cube> cells;
      const bool flat = run.planar && round % 2 == 0;
      const std::string pieces =
          flat ? random_flat_puzzle(draw, cells) : random_puzzle(draw, cells);
      const bool mirror = random() % 2 == 0;
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ": " << pieces << (mirror ? " mirror" : "")
                   << (run.planar ? " planar" : ""));
      expect_plain_classes(make_puzzle(pieces, cells, mirror, run.planar));
      if (HasFailure()) return;
    }
  }
}

struct Published {
  const char* file;
  int32_t x, y, z;
  bool mirror;
  uint64_t count;
  // Left out under AddressSanitizer, where it would take 14 to 24 s: the cases of puzzle_tests
  // that stay there (less the plain count of the Soma cube) reach every line and branch of src/
  // that it reaches (gcov, in a build with --coverage).
  bool covered_by_smaller = false;
};

class PublishedCount : public testing::TestWithParam<Published> {};

TEST_P(PublishedCount, IsCountedAndListed) {
  const Published& c = GetParam();
  if (SANITIZED && c.covered_by_smaller) GTEST_SKIP() << "the smaller boxes reach the same code";
  const Puzzle puzzle = make_puzzle(puzzle_file(c.file), box_of(c.x, c.y, c.z), c.mirror);
  for (const TablesCase<Cells>& made : TABLES<Cells>) {
    SCOPED_TRACE(made.name);
    const auto tables = made.make(puzzle);
    EXPECT_EQ(count_puzzle_solutions(*tables, -1), c.count);
    // As many parts as the parallel count cuts, and as few as the count on one thread; without
    // a memo and with one kept from part to part, as the count's threads keep theirs.
    PuzzleCountMemo<Cells> memo = make_count_memo(*tables);
    for (const std::size_t enough : {std::size_t{4096}, std::size_t{16}}) {
      const PuzzleCountParts<Cells> parts = split_puzzle_count(*tables, enough, 100000);
      SolutionCount sum = 0;
      SolutionCount remembered = 0;
      for (std::size_t k = 0; k < parts.ends.size(); ++k) {
        sum += count_puzzle_part(*tables, parts, k);
        remembered += count_puzzle_part(*tables, parts, k, &memo);
      }
      EXPECT_EQ(sum, c.count) << "parts " << parts.ends.size();
      EXPECT_EQ(remembered, c.count) << "parts " << parts.ends.size() << ", memo";
    }
  }
  const auto tables = make_puzzle_tables(puzzle);
  Listed<Cells> listed{tables.get(), {}, {}};
  list_puzzle_solutions(*tables, -1, collect<Cells>, &listed);
  EXPECT_EQ(listed.keys.size(), c.count);
}

// The memo is kept only where a node's count is its state's, not where solutions are tested for
// their class (3x20x1, whose X in the middle row a half turn keeps), and only in flat boxes, where
// states come again. A mirror image of a flat rectangle is one of its rotations, so mirroring
// adds no element to its symmetries and keeps the memo.
TEST(PuzzleSearch, KeepsAMemoOnlyWhereACountIsAFunctionOfTheState) {
  const struct {
    const char* file;
    int32_t x, y, z;
    bool mirror;
    bool memo;
  } cases[] = {{"pentominoes.txt", 6, 10, 1, false, true},
               {"pentominoes.txt", 6, 10, 1, true, true},
               {"pentominoes.txt", 3, 20, 1, false, false},
               {"pentominoes.txt", 2, 5, 6, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x << "x" << c.y << "x" << c.z << (c.mirror ? " mirror" : ""));
    const auto tables =
        make_count_tables(make_puzzle(puzzle_file(c.file), box_of(c.x, c.y, c.z), c.mirror));
    EXPECT_EQ(!make_count_memo(*tables).slots.empty(), c.memo);
  }
}

// The pentominoes kept in their plane, each of the six that differ from their mirror image in
// either hand: the 64 sets together fill a rectangle in every way the twelve free pentominoes do,
// 4 x 2339 fillings of 6x10x1 (4 x 2 of 3x20x1), each set's fillings in pairs that a half turn
// about z makes (no filling is its own half turn), since turning the rectangle over changes the
// hand of every such piece and so gives a filling of another set.
TEST(PuzzleSearch, PlanarSetsOfEitherHandAddUpToTheFreeCount) {
  const struct {
    int32_t x, y;
    uint64_t free_count;
  } boxes[] = {{6, 10, 2339}, {20, 3, 2}};
  const Puzzle free_set = make_puzzle(puzzle_file("pentominoes.txt"), box_of(1, 1, 1));
  const int32_t handed[] = {0, 2, 3, 4, 10, 11};  // F, L, N, P, Y, Z
  for (const auto& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x << "x" << b.y << "x1");
    SolutionCount counted = 0;
    SolutionCount listed = 0;
    for (uint32_t hands = 0; hands < 64; ++hands) {
      Puzzle puzzle{PieceListHolder(copy_piece_list(free_set.pieces.get())), box_of(b.x, b.y, 1),
                    false, true};
      for (std::size_t k = 0; k < std::size(handed); ++k)
        if ((hands >> k & 1) != 0) puzzle.pieces.get()[handed[k]]->mirror_x();
      counted += count_puzzle_solutions(*make_count_tables(turned_for_count(puzzle)), -1);
      listed += count_puzzle_solutions(*make_list_tables(puzzle), -1);
    }
    EXPECT_EQ(counted, 2 * b.free_count);
    EXPECT_EQ(listed, 2 * b.free_count);
  }
}

// The count's choice of its lead, in the order the count turns each box into: the kind that its
// descents most often find with no room left, where one stands out so (the X of 3x4x5, 0.3 times
// the nodes; the I of 2x5x6 and the eleventh piece of the 13-piece cube, 0.86 and 0.84 times the
// time); none in a tree too small for the descents to pay (Soma) and none in a flat box.
TEST(PuzzleSearch, CountLeadsWithTheKindMostOftenLeftWithoutRoom) {
  const struct {
    const char* file;
    int32_t x, y, z;
    std::vector<int32_t> lead;
  } cases[] = {{"pentominoes.txt", 3, 4, 5, {9}}, {"pentominoes.txt", 5, 4, 3, {9}},
               {"pentominoes.txt", 2, 5, 6, {1}}, {"cube13.txt", 4, 4, 4, {10}},
               {"soma.txt", 3, 3, 3, {}},         {"pentominoes.txt", 6, 10, 1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.x << "x" << c.y << "x" << c.z);
    std::vector<Cube> cells = box_of(c.x, c.y, c.z);
    turn_for_count(cells);
    const auto tables = make_count_tables(make_puzzle(puzzle_file(c.file), cells, false));
    EXPECT_EQ(tables->constrained, c.lead);
  }
}

// A list's lead: the constrained kinds where there are any (3x4x5; the descents' kind there
// lists in 3 times the time), the descents' kind elsewhere (the 12-piece cube, 0.65 times).
TEST(PuzzleSearch, ListLeadsWithTheConstrainedKindsOrElseTheDescentsKind) {
  const struct {
    const char* file;
    int32_t x, y, z;
    bool constrained;
  } cases[] = {{"pentominoes.txt", 3, 4, 5, true}, {"cube12.txt", 4, 4, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Puzzle puzzle = make_puzzle(puzzle_file(c.file), box_of(c.x, c.y, c.z), false);
    const auto listing = make_puzzle_tables(puzzle);
    const auto tables = make_list_tables(puzzle);
    EXPECT_EQ(tables->chosen, listing->chosen);
    EXPECT_EQ(!listing->constrained.empty(), c.constrained);
    if (c.constrained) {
      EXPECT_EQ(tables->constrained, listing->constrained);
    } else {
      EXPECT_EQ(tables->constrained.size(), 1U);
    }
  }
}

// The count's choice of P where the orbits alone mislead: in the 12-piece cube the seventh piece,
// a hexacube of 12 orbits, whose count takes 0.4 times as long as with the second, a pentacube
// of 8; in 2x5x6 the X, whose tree is too narrow near its top to weigh the others.
TEST(PuzzleSearch, CountTakesForPThePieceOfTheNarrowestTree) {
  const struct {
    const char* file;
    int32_t x, y, z;
    int32_t p;
  } cases[] = {{"cube12.txt", 4, 4, 4, 6}, {"pentominoes.txt", 2, 5, 6, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<Cube> cells = box_of(c.x, c.y, c.z);
    turn_for_count(cells);
    const Puzzle puzzle = make_puzzle(puzzle_file(c.file), cells, false);
    EXPECT_GT(counting_candidates(*counting_tables<Cells>(puzzle)).size(), 1U);
    EXPECT_EQ(make_count_tables(puzzle)->chosen, c.p);
  }
}

INSTANTIATE_TEST_SUITE_P(Puzzles, PublishedCount,
                         testing::Values(Published{"pentominoes.txt", 6, 10, 1, false, 2339},
                                         Published{"pentominoes.txt", 5, 12, 1, false, 1010},
                                         Published{"pentominoes.txt", 4, 15, 1, false, 368},
                                         Published{"pentominoes.txt", 3, 20, 1, false, 2},
                                         Published{"pentominoes.txt", 10, 6, 1, true, 2339, true},
                                         Published{"soma.txt", 3, 3, 3, false, 480},
                                         Published{"soma.txt", 3, 3, 3, true, 240},
                                         Published{"tetracubes.txt", 2, 4, 4, false, 1390},
                                         Published{"tetracubes.txt", 2, 2, 8, false, 224},
                                         Published{"pentominoes.txt", 2, 5, 6, false, 528, true},
                                         Published{"pentominoes.txt", 2, 5, 6, true, 264, true},
                                         Published{"pentominoes.txt", 2, 3, 10, false, 24},
                                         Published{"pentominoes.txt", 10, 3, 2, true, 12}),
                         [](const testing::TestParamInfo<Published>& param) {
                           const Published& c = param.param;
                           std::string name =
                               std::string(c.file).substr(0, std::string(c.file).find('.')) + "_" +
                               std::to_string(c.x) + "x" + std::to_string(c.y) + "x" +
                               std::to_string(c.z);
                           return c.mirror ? name + "_mirror" : name;
                         });

}  // namespace
