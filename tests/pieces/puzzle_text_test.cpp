/*
 * Checks the strict reader of piece lists and shapes, which returns an empty string on success and
 * otherwise one message that says what is wrong and, for most faults, at which line and column.
 * Accepted pieces are compared with those of the lenient parser and written back as text. Refused
 * input must leave the caller's result as it was. Further tests cover the comparison of piece
 * sizes with the cells to fill, the scan order of a box, and which byte sequences count as UTF-8.
 */
#include "pieces/puzzle_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "pieces/piece_set.h"
#include "pieces_support.h"

namespace {

std::string text_of(const PieceList pieces) {
  std::ostringstream out;
  write_piece_text(out, pieces);
  return out.str();
}

// Copies the cubes out as plain values, so that two whole sets compare with one ==, whoever owns
// the pieces.
std::vector<CubeList> pieces_of(const PieceList pieces) {
  const int32_t n = list_length(pieces);
  std::vector<CubeList> all;
  all.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) all.push_back(cubes_of(*pieces[i]));
  return all;
}

// Keeps the order of the cells, so a comparison also checks the order in which they were
// delivered.
CubeList cells_of(const std::vector<Cube>& cells) {
  CubeList all(cells.size());
  std::transform(cells.begin(), cells.end(), all.begin(), [](const Cube& cube) {
    return Coordinates{cube.x, cube.y, cube.z};
  });
  return all;
}

// n distinct cells in a row, as shape text.
std::string row_of_cells(int n) {
  // row_of_cells(2) gives "{1.1.1, 2.1.1}". The rows used here reach x = 257 at most, well below
  // the 1000 allowed for a coordinate, so nothing but the number of cells can get them refused.
  std::string text = "{";
  for (int i = 1; i <= n; ++i) text += (i > 1 ? ", " : "") + std::to_string(i) + ".1.1";
  return text + "}";
}

TEST(PieceText, ReadsTheBuiltInSetAndWritesItBackByteForByte) {
  PieceListHolder pieces;
  ASSERT_EQ(read_piece_text(PIECE_SET_TEXT, pieces), "");
  const PieceListHolder degrading(parse_piece_list(PIECE_SET_TEXT));
  EXPECT_EQ(pieces_of(pieces.get()), pieces_of(degrading.get()));
  // This holds only while the built-in text is laid out as the writer does it, with one comma and
  // one space between cubes and between pieces and no comments.
  EXPECT_EQ(text_of(pieces.get()), PIECE_SET_TEXT);
}

TEST(PieceText, TakesWhiteSpaceAndCommentsBetweenTokens) {
  // The brace inside the first comment must not count towards the balance. A comment may start
  // right behind a token, and the last one ends with the text, without a line break.
  const char* text =
      "# two pieces {, not a brace}\r\n"
      "{ {1.1.1 ,\t2.1.1}# the first\n"
      "\n , {3.3.3 } }   \n# the end";
  PieceListHolder pieces;
  ASSERT_EQ(read_piece_text(text, pieces), "");
  // Cubes in text order, not normalized.
  const std::vector<CubeList> expected = {{{0, 0, 0}, {1, 0, 0}}, {{2, 2, 2}}};
  EXPECT_EQ(pieces_of(pieces.get()), expected);
  EXPECT_EQ(text_of(pieces.get()), "{{1.1.1, 2.1.1}, {3.3.3}}");
  PieceListHolder again;
  // Both cubes sit at the upper limit of 1000. Leading zeros are read but not written back: 0999
  // returns as 999. The two differ by one in z, so they join face to face and form a valid piece.
  ASSERT_EQ(read_piece_text("{{1000.1000.1000, 1000.1000.0999}}", again), "");
  EXPECT_EQ(text_of(again.get()), "{{1000.1000.1000, 1000.1000.999}}");
}

// Each text gets one message, so the order of the checks matters. Brace balance comes before
// grammar: "{{1.1.1}}}" is reported for the brace that closes nothing, not for text after the
// list. An unclosed brace is reported where it opens, not at the end of the text where it is
// missed.
TEST(PieceText, SaysWhatIsWrongAndWhere) {
  struct Case {
    // A std::string can hold a zero byte. The case with \0 passes its length of 10, since a plain
    // literal would end at that byte and lose the brace behind it.
    std::string text;
    std::string fault;
  };
  // Messages quote at most 24 characters of a token and then "...", so 40 sevens are cut to 24. In
  // the case with the long number, "1.1." and twenty nines make up the 24.
  const std::string long_token(40, '7');
  const Case cases[] = {
      {"", "is empty"},
      {"  # nothing\n\t\n", "holds only white space and comments"},
      {std::string("{{1.1.1}\0}", 10), "not text: byte 0x00 at line 1, column 9"},
      {"{{1.1.1}}\x7f", "not text: byte 0x7F at line 1, column 10"},
      {"{{1.1.1}}\n\x1b[2J", "not text: byte 0x1B at line 2, column 1"},
      {"{{1.1.1}}\r\n\r\xc2\x9b", "not text: control character U+009B at line 3, column 1"},
      {"# C1 \xc2\x85 in a comment\n{{1.1.1}}",
       "not text: control character U+0085 at line 1, column 6"},
      {"# \xc3\xa4\xff\n{{1.1.1}}",
       "not text: byte 0xFF at line 1, column 4"},  // columns count characters
      {"{{1.1.1}}\xc0\xaf", "not text: byte 0xC0 at line 1, column 10"},      // overlong
      {"{{1.1.1}}\xed\xa0\x80", "not text: byte 0xED at line 1, column 10"},  // surrogate
      {"{{1.1.1}}\xe2\x82", "not text: byte 0xE2 at line 1, column 10"},      // cut short
      {"{{1.1.1}", "line 1, column 1: unbalanced braces, this '{' is never closed"},
      {"{{1.1.1},\n {2.1.1}", "line 1, column 1: unbalanced braces, this '{' is never closed"},
      {"{{1.1.1}, {2.1.1}\n", "line 1, column 1: unbalanced braces, this '{' is never closed"},
      {"{{1.1.1}, {2.1.1}, {1.1.1 }",
       "line 1, column 1: unbalanced braces, this '{' is never closed"},
      {"{{1.1.1}}}", "line 1, column 10: unbalanced braces, this '}' closes nothing"},
      {"}{", "line 1, column 1: unbalanced braces, this '}' closes nothing"},
      {"\xc3\xa4{{1.1.1}}",
       "line 1, column 1: expected '{' to open the piece list, found '\xc3\xa4'"},
      {"{}", "line 1, column 1: no pieces in the list"},
      {"{ # none\n}", "line 1, column 1: no pieces in the list"},
      {"{1.1.1}", "line 1, column 2: expected '{' to open piece 1, found '1'"},
      {"{{1.1.1},, {2.1.1}}", "line 1, column 10: expected '{' to open piece 2, found ','"},
      {"{{1.1.1}, }", "line 1, column 11: expected '{' to open piece 2, found '}'"},
      {"{{1.1.1} {2.1.1}}", "line 1, column 10: expected ',' or '}' after piece 1, found '{'"},
      {"{{1.1.1}} x",
       "line 1, column 11: expected the end of the text after the piece list, found 'x'"},
      {"{{1.1.1}}{{1.1.1}}",
       "line 1, column 10: expected the end of the text after the piece list, found '{'"},
      {"{{1.1.1,}}", "line 1, column 9: expected a cube x.y.z, found '}'"},
      {"{{,1.1.1}}", "line 1, column 3: expected a cube x.y.z, found ','"},
      {"{{{1.1.1}}}", "line 1, column 3: expected a cube x.y.z, found '{'"},
      {"{{1.1.1 2.1.1}}", "line 1, column 9: expected ',' or '}' after a cube, found '2'"},
      {"# a\n{\n  {1.1.1, 2.q.1}}", "line 3, column 11: '2.q.1' is not a cube x.y.z"},
      {"{{1.1}}", "line 1, column 3: '1.1' is not a cube x.y.z"},
      {"{{1.1.1.1}}", "line 1, column 3: '1.1.1.1' is not a cube x.y.z"},
      {"{{1.1.}}", "line 1, column 3: '1.1.' is not a cube x.y.z"},
      {"{{+1.1.1}}", "line 1, column 3: '+1.1.1' is not a cube x.y.z"},
      {"{{1.-1.1}}", "line 1, column 3: '1.-1.1' is not a cube x.y.z"},
      {"{{1. 1.1}}", "line 1, column 3: '1.' is not a cube x.y.z"},
      {"{{1.1.1x}}", "line 1, column 3: '1.1.1x' is not a cube x.y.z"},
      {"{{\xc3\xa4.1.1}}", "line 1, column 3: '\xc3\xa4.1.1' is not a cube x.y.z"},
      {"{{" + long_token + "}}",
       "line 1, column 3: '" + long_token.substr(0, 24) + "...' is not a cube x.y.z"},
      {"{{" + std::string(30, 'a') + "\xc3\xa4}}",
       "line 1, column 3: '" + std::string(24, 'a') + "...' is not a cube x.y.z"},
      {"{{0.1.1}}", "line 1, column 3: '0.1.1': the numbers of a cube run from 1 to 1000"},
      {"{{1.1001.1}}", "line 1, column 3: '1.1001.1': the numbers of a cube run from 1 to 1000"},
      {"{{1.1.99999999999999999999999}}",
       "line 1, column 3: '1.1.99999999999999999999...': the numbers of a cube run from 1 to 1000"},
      {"{{1.1.1}, {}}", "line 1, column 11: piece 2 is empty"},
      {"{{1.1.1}, {2.1.1, 1.1.1,\n 2.1.1}}", "line 2, column 2: piece 2 has the cube 2.1.1 twice"},
      {"{{1.1.1, 2.1.1, 2.1.1, 1.1.1}}", "line 1, column 17: piece 1 has the cube 2.1.1 twice"},
      // Cubes that meet at an edge or a corner only, or not at all, are no piece.
      {"{{1.1.1}, {1.1.1, 2.2.1}}",
       "line 1, column 11: piece 2 is not one piece: its cubes do not all join face to face"},
      {"{{1.1.1, 2.2.2}}",
       "line 1, column 2: piece 1 is not one piece: its cubes do not all join face to face"},
      {"{{3.1.1, 1.1.1, 1.1.2, 2.1.2, 3.1.2, 5.1.2}}",
       "line 1, column 2: piece 1 is not one piece: its cubes do not all join face to face"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PieceListHolder pieces;
    EXPECT_EQ(read_piece_text(c.text, pieces), c.fault);
    // A refused text must not hand over the pieces read before the fault.
    EXPECT_EQ(pieces.get(), nullptr);
  }
}

TEST(ShapeText, GivesTheCellsMovedToTheCornerInScanOrder) {
  std::vector<Cube> cells;
  // The least x, y and z are all 2, so every cell moves by -2 from its number in the text: 5.2.3
  // becomes {3, 0, 1}. Unlike a piece, a shape may fall apart into separate cells.
  ASSERT_EQ(read_shape_text("# an L with a gap\n{3.2.2, 2.2.2, 2.3.2, 5.2.3}", cells), "");
  const CubeList expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 1}};
  EXPECT_EQ(cells_of(cells), expected);
  // The vector still holds the four cells from above. The reader must replace them, as appending
  // would give 260.
  ASSERT_EQ(read_shape_text(row_of_cells(PUZZLE_CELLS_MAX), cells), "");
  EXPECT_EQ(cells.size(), 256u);
}

TEST(ShapeText, SaysWhatIsWrongAndWhere) {
  struct Case {
    std::string text;
    std::string fault;
  };
  // A shape has one level of braces where a piece list has two. Too many cells is a fault of the
  // whole shape, so that message carries no line or column.
  const Case cases[] = {
      {"", "is empty"},
      {"{}", "line 1, column 1: the shape has no cells"},
      {"{1.1.1, 2.1.1, 1.1.1}", "line 1, column 16: the shape has the cell 1.1.1 twice"},
      {row_of_cells(257), "the shape has 257 cells, more than 256 (the limit)"},
      {"{{1.1.1}}", "line 1, column 2: expected a cube x.y.z, found '{'"},
      {"{1.1.1} {2.1.1}",
       "line 1, column 9: expected the end of the text after the shape, found '{'"},
      {"1.1.1", "line 1, column 1: expected '{' to open the shape, found '1'"},
      {"{1.1.1, 1.1.0}", "line 1, column 9: '1.1.0': the numbers of a cube run from 1 to 1000"},
      {"{1.1.1, 2.1.1", "line 1, column 1: unbalanced braces, this '{' is never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One cell is put in beforehand to show that a refused shape neither clears nor extends the
    // caller's vector.
    std::vector<Cube> cells{Cube(7, 7, 7)};
    EXPECT_EQ(read_shape_text(c.text, cells), c.fault);
    EXPECT_EQ(cells.size(), 1u);
  }
}

TEST(PuzzleSizes, NeedEveryCellFilledAndNoPieceLargerThanTheCells) {
  struct Case {
    const char* pieces;
    std::vector<Cube> cells;
    std::string fault;
  };
  // The size of single pieces is checked before the sum. In the last case both are wrong, 1 + 3 =
  // 4 cubes for 2 cells, and the message names piece 2. A sum that is too small, 3 for 4, is
  // refused like one that is too large, 5 for 4.
  const Case cases[] = {
      {PIECE_SET_TEXT, box_cells(3, 4, 5), ""},
      {PIECE_SET_TEXT, box_cells(5, 4, 3), ""},
      {PIECE_SET_TEXT, box_cells(1, 1, 5),
       "piece 12 has 6 cubes, more than the 5 cells of the cells"},
      {"{{1.1.1, 2.1.1}, {1.1.1}}", box_cells(2, 2, 1),
       "the pieces have 3 cubes in all, but the cells has 4 cells"},
      {"{{1.1.1, 2.1.1}, {1.1.1}, {1.1.1}, {1.1.1}}", box_cells(2, 2, 1),
       "the pieces have 5 cubes in all, but the cells has 4 cells"},
      {"{{1.1.1}, {1.1.1, 2.1.1, 3.1.1}}", box_cells(2, 1, 1),
       "piece 2 has 3 cubes, more than the 2 cells of the cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces);
    Puzzle puzzle;
    ASSERT_EQ(read_piece_text(c.pieces, puzzle.pieces), "");
    puzzle.cells = c.cells;
    // The second argument is the name the messages use for the cells, hence the odd "the cells has
    // 4 cells".
    EXPECT_EQ(check_puzzle_sizes(puzzle, "the cells"), c.fault);
  }
}

TEST(BoxCells, ListsEveryCellInScanOrder) {
  // x runs fastest, then y, then z, so {x, y, z} stands at index x + 2y + 4z: {1, 0, 1} is entry
  // 5.
  const CubeList expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(cells_of(box_cells(2, 2, 2)), expected);
  EXPECT_EQ(box_cells(3, 4, 5).size(), 60u);
}

// The edges of UTF-8 in a comment: the least and the greatest character of each length are text
// (the C1 control characters aside), their overlong forms and what lies past U+10FFFF are not.
TEST(PieceText, TakesUtf8ToItsEdgesAndNothingBeyond) {
  // An overlong form spends more bytes than its character needs: C1 BF decodes to 1 * 64 + 63 =
  // 127, which fits in one byte. F4 90 80 80 decodes to 0x110000, one past the last character, so
  // the first byte F4 alone does not settle it.
  const struct {
    std::string character;
    bool text;
  } cases[] = {
      {"\x7f", false},              // a control character
      {"\xc2\x80", false},          // U+0080, a control character
      {"\xc2\xa0", true},           // U+00A0
      {"\xc1\xbf", false},          // U+007F, overlong
      {"\xdf\xbf", true},           // U+07FF
      {"\xe0\xa0\x80", true},       // U+0800
      {"\xe0\x9f\xbf", false},      // U+07FF, overlong
      {"\xef\xbf\xbf", true},       // U+FFFF
      {"\xf0\x90\x80\x80", true},   // U+10000
      {"\xf0\x8f\xbf\xbf", false},  // U+FFFF, overlong
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xf4\x90\x80\x80", false},  // U+110000
      {"\xf5\x80\x80\x80", false},  // past U+10FFFF by its first byte
  };
  for (const auto& c : cases) {
    // PrintToString shows unprintable bytes as escapes, which keeps the trace of a failing case
    // readable.
    SCOPED_TRACE(testing::PrintToString(c.character));
    PieceListHolder pieces;
    // The character stands in a comment ahead of a valid list, so any message can only come from
    // its encoding or from its being a control character.
    EXPECT_EQ(read_piece_text("# " + c.character + "\n{{1.1.1}}", pieces).empty(), c.text);
  }
}

}  // namespace
