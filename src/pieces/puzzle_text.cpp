#include "pieces/puzzle_text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>

#include "pieces/utf8.h"

namespace {

// So many bytes of a bad token are quoted in a fault; the rest is shown as "...".
constexpr std::size_t QUOTED_BYTES_MAX = 24;

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_continuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

struct Position {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

std::string where(const Position& position) {
  return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

// The front of a fault about what stands at the position.
std::string at(const Position& position) {
  return where(position) + ": ";
}

// Walks a text character by character, keeping the line and column. Once the text has passed
// check_text every step is over a whole character.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return here_.offset >= text_.size(); }
  // The byte at the position; only when not at the end.
  char peek() const { return text_[here_.offset]; }
  const Position& here() const { return here_; }

  void step() {
    if (at_end()) return;
    const char c = peek();
    here_.offset += std::max<std::size_t>(utf8_length(text_, here_.offset), 1);
    here_.offset = std::min(here_.offset, text_.size());
    // CR, LF and CR LF each end a line.
    if (c == '\n' && after_return_) {
    } else if (c == '\n' || c == '\r') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
    after_return_ = c == '\r';
  }

  // Steps over white space and comments ("#" to the end of the line).
  void skip_blanks() {
    while (!at_end()) {
      if (peek() == '#') {
        while (!at_end() && peek() != '\n' && peek() != '\r') step();
      } else if (is_white_space(peek())) {
        step();
      } else {
        return;
      }
    }
  }

  // The longest run of characters from the position that are no white space, brace, comma or
  // "#": a cube token, well formed or not.
  std::string_view take_token() {
    const std::size_t start = here_.offset;
    while (!at_end() && !is_white_space(peek()) && peek() != '{' && peek() != '}' &&
           peek() != ',' && peek() != '#')
      step();
    return text_.substr(start, here_.offset - start);
  }

  // What stands at the position, for a fault: the character in quotes, or the end.
  std::string next_thing() const {
    if (at_end()) return "the end of the text";
    const std::size_t length = std::max<std::size_t>(utf8_length(text_, here_.offset), 1);
    std::string thing = "'";
    thing.append(text_.substr(here_.offset, length)).push_back('\'');
    return thing;
  }

 private:
  std::string_view text_;
  Position here_;
  bool after_return_ = false;
};

// A fault for anything but UTF-8 text without control characters (white space aside).
std::string check_text(std::string_view text) {
  if (text.empty()) return "is empty";
  Reader reader(text);
  while (!reader.at_end()) {
    const std::size_t offset = reader.here().offset;
    const std::size_t length = utf8_length(text, offset);
    if (length == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(text[offset]));
      return "not text: byte " + std::string(hex) + " at " + where(reader.here());
    }
    const char32_t c = utf8_code_point(text, offset, length);
    if (is_control_character(c) && !is_white_space(reader.peek())) {
      char name[32];
      if (length == 1)
        std::snprintf(name, sizeof name, "byte 0x%02X", static_cast<unsigned>(c));
      else
        std::snprintf(name, sizeof name, "control character U+%04X", static_cast<unsigned>(c));
      return "not text: " + std::string(name) + " at " + where(reader.here());
    }
    reader.step();
  }
  return {};
}

// A fault for a brace that closes nothing or one that is never closed; comments do not count.
std::string check_braces(std::string_view text) {
  Reader reader(text);
  std::vector<Position> open;
  for (reader.skip_blanks(); !reader.at_end(); reader.skip_blanks()) {
    if (reader.peek() == '{') {
      open.push_back(reader.here());
    } else if (reader.peek() == '}') {
      if (open.empty()) return at(reader.here()) + "unbalanced braces, this '}' closes nothing";
      open.pop_back();
    }
    reader.step();
  }
  if (!open.empty()) return at(open.back()) + "unbalanced braces, this '{' is never closed";
  return {};
}

std::string quoted(std::string_view token) {
  std::size_t cut = token.size();
  std::string_view end = "'";
  if (cut > QUOTED_BYTES_MAX) {
    cut = QUOTED_BYTES_MAX;
    while (cut > 0 && is_continuation(static_cast<unsigned char>(token[cut]))) --cut;
    end = "...'";
  }
  // Appended, not added up with operator+: g++ 12 warns falsely (-Wrestrict) on "'" + string.
  std::string text = "'";
  text.append(token.substr(0, cut)).append(end);
  return text;
}

// Reads the digits at the front of `rest` as a number, and moves `rest` behind them. A value
// above COORDINATE_MAX is kept as COORDINATE_MAX + 1, so no run of digits can overflow.
bool take_number(std::string_view& rest, int32_t& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    value = std::min(value * 10 + (rest[digits] - '0'), COORDINATE_MAX + 1);
    ++digits;
  }
  rest.remove_prefix(digits);
  return digits > 0;
}

std::string token_of(const Cube& cube) {
  return std::to_string(int64_t{cube.x} + 1) + "." + std::to_string(int64_t{cube.y} + 1) + "." +
         std::to_string(int64_t{cube.z} + 1);
}

// The three numbers of a token that is digits, ".", digits, ".", digits; false for any other.
bool split_token(std::string_view token, int32_t (&numbers)[3]) {
  for (int32_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (token.empty() || token.front() != '.') return false;
      token.remove_prefix(1);
    }
    if (!take_number(token, numbers[i])) return false;
  }
  return token.empty();
}

std::string read_cube(Reader& reader, Cube& cube) {
  const Position start = reader.here();
  const std::string found = reader.next_thing();
  const std::string_view token = reader.take_token();
  if (token.empty()) return at(start) + "expected a cube x.y.z, found " + found;
  int32_t numbers[3] = {};
  if (!split_token(token, numbers)) return at(start) + quoted(token) + " is not a cube x.y.z";
  const auto out_of_range = [](int32_t number) { return number < 1 || number > COORDINATE_MAX; };
  if (std::any_of(std::begin(numbers), std::end(numbers), out_of_range))
    return at(start) + quoted(token) + ": the numbers of a cube run from 1 to " +
           std::to_string(COORDINATE_MAX);
  cube = Cube(numbers[0] - 1, numbers[1] - 1, numbers[2] - 1);
  return {};
}

// Cubes with the position of each token, in text order.
struct CubeList {
  std::vector<Cube> cubes;
  std::vector<Position> where;
};

// Reads "{" cubes separated by "," "}" from the "{" at the position; the list may be empty.
std::string read_cube_list(Reader& reader, CubeList& list) {
  reader.step();
  reader.skip_blanks();
  if (!reader.at_end() && reader.peek() == '}') {
    reader.step();
    return {};
  }
  for (;;) {
    list.where.push_back(reader.here());
    list.cubes.emplace_back();
    if (std::string fault = read_cube(reader, list.cubes.back()); !fault.empty()) return fault;
    reader.skip_blanks();
    if (!reader.at_end() && reader.peek() == '}') {
      reader.step();
      return {};
    }
    if (reader.at_end() || reader.peek() != ',')
      return at(reader.here()) + "expected ',' or '}' after a cube, found " + reader.next_thing();
    reader.step();
    reader.skip_blanks();
  }
}

// The index of the first cube, in text order, that repeats an earlier one; the size when none.
std::size_t first_repeat(const std::vector<Cube>& cubes) {
  std::vector<std::size_t> order(cubes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int by_cube = compare_cubes(cubes[a], cubes[b]);
    return by_cube != 0 ? by_cube < 0 : a < b;
  });
  std::size_t repeat = cubes.size();
  for (std::size_t i = 1; i < order.size(); ++i)
    if (compare_cubes(cubes[order[i - 1]], cubes[order[i]]) == 0)
      repeat = std::min(repeat, order[i]);
  return repeat;
}

// Whether the cubes, none repeated, make one piece: each reached from the first through cubes
// that share a face.
bool face_connected(std::vector<Cube> cubes) {
  const auto before = [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; };
  std::sort(cubes.begin(), cubes.end(), before);
  std::vector<bool> reached(cubes.size(), false);
  std::vector<std::size_t> open{0};
  reached[0] = true;
  std::size_t count = 1;
  while (!open.empty()) {
    const Cube cube = cubes[open.back()];
    open.pop_back();
    const Cube sides[] = {{cube.x - 1, cube.y, cube.z}, {cube.x + 1, cube.y, cube.z},
                          {cube.x, cube.y - 1, cube.z}, {cube.x, cube.y + 1, cube.z},
                          {cube.x, cube.y, cube.z - 1}, {cube.x, cube.y, cube.z + 1}};
    for (const Cube& side : sides) {
      const auto found = std::lower_bound(cubes.begin(), cubes.end(), side, before);
      if (found == cubes.end() || compare_cubes(*found, side) != 0) continue;
      const auto k = static_cast<std::size_t>(found - cubes.begin());
      if (reached[k]) continue;
      reached[k] = true;
      ++count;
      open.push_back(k);
    }
  }
  return count == cubes.size();
}

// Steps over what comes before the outer list and checks that it opens there.
std::string open_outer_list(Reader& reader, std::string_view what) {
  reader.skip_blanks();
  if (reader.at_end()) return "holds only white space and comments";
  if (reader.peek() != '{')
    return at(reader.here()) + "expected '{' to open " + std::string(what) + ", found " +
           reader.next_thing();
  return {};
}

std::string close_outer_list(Reader& reader, std::string_view what) {
  reader.skip_blanks();
  if (reader.at_end()) return {};
  return at(reader.here()) + "expected the end of the text after " + std::string(what) +
         ", found " + reader.next_thing();
}

std::string check_well_formed(std::string_view text) {
  if (std::string fault = check_text(text); !fault.empty()) return fault;
  return check_braces(text);
}

}  // namespace

std::string read_piece_text(std::string_view text, PieceListHolder& pieces) {
  if (std::string fault = check_well_formed(text); !fault.empty()) return fault;
  Reader reader(text);
  if (std::string fault = open_outer_list(reader, "the piece list"); !fault.empty()) return fault;
  const Position list_start = reader.here();
  reader.step();
  reader.skip_blanks();
  std::vector<std::vector<Cube>> read;
  if (!reader.at_end() && reader.peek() == '}') return at(list_start) + "no pieces in the list";
  for (;;) {
    const std::string number = std::to_string(read.size() + 1);
    if (reader.at_end() || reader.peek() != '{')
      return at(reader.here()) + "expected '{' to open piece " + number + ", found " +
             reader.next_thing();
    const Position piece_start = reader.here();
    CubeList list;
    if (std::string fault = read_cube_list(reader, list); !fault.empty()) return fault;
    if (list.cubes.empty()) return at(piece_start) + "piece " + number + " is empty";
    if (const std::size_t repeat = first_repeat(list.cubes); repeat < list.cubes.size())
      return at(list.where[repeat]) + "piece " + number + " has the cube " +
             token_of(list.cubes[repeat]) + " twice";
    if (!face_connected(list.cubes))
      return at(piece_start) + "piece " + number +
             " is not one piece: its cubes do not all join face to face";
    read.push_back(std::move(list.cubes));
    reader.skip_blanks();
    if (!reader.at_end() && reader.peek() == '}') break;
    if (reader.at_end() || reader.peek() != ',')
      return at(reader.here()) + "expected ',' or '}' after piece " + number + ", found " +
             reader.next_thing();
    reader.step();
    reader.skip_blanks();
  }
  reader.step();
  if (std::string fault = close_outer_list(reader, "the piece list"); !fault.empty()) return fault;

  PieceListHolder list(new Piece*[read.size() + 1]);
  list.get()[0] = nullptr;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // The list stays null-terminated at every step, so the holder can free it if memory runs out.
    list.get()[i] = new Piece(static_cast<int32_t>(read[i].size()));
    list.get()[i + 1] = nullptr;
    for (std::size_t j = 0; j < read[i].size(); ++j) *list.get()[i]->cubes[j] = read[i][j];
  }
  pieces = std::move(list);
  return {};
}

std::string read_shape_text(std::string_view text, std::vector<Cube>& cells) {
  if (std::string fault = check_well_formed(text); !fault.empty()) return fault;
  Reader reader(text);
  if (std::string fault = open_outer_list(reader, "the shape"); !fault.empty()) return fault;
  const Position start = reader.here();
  CubeList list;
  if (std::string fault = read_cube_list(reader, list); !fault.empty()) return fault;
  if (std::string fault = close_outer_list(reader, "the shape"); !fault.empty()) return fault;
  if (list.cubes.empty()) return at(start) + "the shape has no cells";
  if (const std::size_t repeat = first_repeat(list.cubes); repeat < list.cubes.size())
    return at(list.where[repeat]) + "the shape has the cell " + token_of(list.cubes[repeat]) +
           " twice";
  if (list.cubes.size() > static_cast<std::size_t>(PUZZLE_CELLS_MAX))
    return "the shape has " + std::to_string(list.cubes.size()) + " cells, more than " +
           std::to_string(PUZZLE_CELLS_MAX) + " (the limit)";

  Cube least = list.cubes.front();
  for (const Cube& cube : list.cubes)
    least = Cube(std::min(least.x, cube.x), std::min(least.y, cube.y), std::min(least.z, cube.z));
  for (Cube& cube : list.cubes) cube.translate(-least.x, -least.y, -least.z);
  std::sort(list.cubes.begin(), list.cubes.end(),
            [](const Cube& a, const Cube& b) { return compare_cubes(a, b) < 0; });
  cells = std::move(list.cubes);
  return {};
}

std::vector<Cube> box_cells(int32_t x, int32_t y, int32_t z) {
  std::vector<Cube> cells;
  for (int32_t k = 0; k < z; ++k)
    for (int32_t j = 0; j < y; ++j)
      for (int32_t i = 0; i < x; ++i) cells.emplace_back(i, j, k);
  return cells;
}

std::string check_puzzle_sizes(const Puzzle& puzzle, std::string_view cells_name) {
  const auto cells = static_cast<int64_t>(puzzle.cells.size());
  const int32_t n = list_length(puzzle.pieces.get());
  int64_t cubes = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t count = puzzle.pieces.get()[i]->count;
    if (count > cells)
      return "piece " + std::to_string(i + 1) + " has " + std::to_string(count) +
             " cubes, more than the " + std::to_string(cells) + " cells of " +
             std::string(cells_name);
    cubes += count;
  }
  if (cubes != cells)
    return "the pieces have " + std::to_string(cubes) + " cubes in all, but " +
           std::string(cells_name) + " has " + std::to_string(cells) + " cells";
  return {};
}

void write_piece_text(std::ostream& out, const PieceList pieces) {
  const int32_t n = list_length(pieces);
  out << '{';
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) out << ", ";
    out << '{';
    for (int32_t j = 0; j < pieces[i]->count; ++j) {
      if (j > 0) out << ", ";
      out << token_of(*pieces[i]->cubes[j]);
    }
    out << '}';
  }
  out << '}';
}
