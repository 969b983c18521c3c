/*
 * Draws a scene as plain text in three steps: a flat array of cells is filled with the pieces'
 * symbols, each z layer is cut out of it as a block of lines, and the blocks are set side by side
 * with the key below. The number of pieces decides the form of the symbols, so the same count goes
 * to the grid and to the key. Blocks are padded to line up, and the blanks this leaves at line
 * ends are dropped only when lines are written.
 */
#include "view/solution_drawing.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t LETTERS = 26;
constexpr std::size_t LAYER_GAP = 3;

// Lines of text side by side, each block padded to its width.
struct Block {
  std::vector<std::string> lines;
  std::size_t width = 0;
};

std::string without_trailing_blanks(std::string line) {
  // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void write_lines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << without_trailing_blanks(line) << '\n';
}

// The blocks in rows of as many as fit the width, a blank line between rows.
void write_blocks(std::ostream& out, const std::vector<Block>& blocks) {
  std::size_t first = 0;
  while (first < blocks.size()) {
    // The first block is taken without a test, so a layer wider than the page still gets a row and
    // the loop moves on. Blocks 7 wide fit eight to a row: 8 * 7 + 7 * 3 = 77, while a ninth would
    // make 87.
    std::size_t end = first + 1;
    std::size_t width = blocks[first].width;
    while (end < blocks.size() && width + LAYER_GAP + blocks[end].width <= DRAWING_WIDTH)
      width += LAYER_GAP + blocks[end++].width;
    if (first > 0) out << '\n';
    // The first block sets the number of lines for the row, so all blocks must have equally many;
    // here each has a heading and y_size rows.
    std::vector<std::string> lines(blocks[first].lines.size());
    for (std::size_t b = first; b < end; ++b)
      for (std::size_t k = 0; k < lines.size(); ++k) {
        if (b > first) lines[k].append(LAYER_GAP, ' ');
        lines[k] += blocks[b].lines[k];
        // The heading "z = 1" in a block 7 wide gets two blanks, so that the next block starts in
        // the same column on every line.
        lines[k].resize(lines[k].size() + blocks[b].width - blocks[b].lines[k].size(), ' ');
      }
    write_lines(out, lines);
    first = end;
  }
}

// The key, "A = piece 1, B = piece 2, ...", wrapped to the width.
void write_key(std::ostream& out, const ViewScene& scene, int32_t pieces) {
  std::vector<int32_t> numbers(scene.pieces.size());
  std::transform(scene.pieces.begin(), scene.pieces.end(), numbers.begin(),
                 [](const ViewPiece& piece) { return piece.number; });
  // A solution's pieces come in the order of its line; the key goes by number.
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    std::string entry = piece_symbol(numbers[k], pieces) + " = piece " + std::to_string(numbers[k]);
    if (k + 1 < numbers.size()) entry += ",";
    // The 1 is the blank before the entry, and the entry already holds its comma. An empty line
    // takes any entry, so no blank line arises from wrapping.
    if (!lines.back().empty() && lines.back().size() + 1 + entry.size() > DRAWING_WIDTH)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += entry;
  }
  write_lines(out, lines);
}

}  // namespace

std::string piece_symbol(int32_t number, int32_t pieces) {
  // With 53 pieces or more, piece 7 is "07". Otherwise 26 is "Z" and 27, with i = 26, is "a".
  if (pieces > 2 * LETTERS) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return digits;
  }
  const int32_t i = number - 1;
  return {static_cast<char>(i < LETTERS ? 'A' + i : 'a' + i - LETTERS)};
}

void write_solution_drawing(std::ostream& out, const ViewScene& scene) {
  const auto pieces = static_cast<int32_t>(scene.pieces.size());
  const std::size_t symbol_width = piece_symbol(1, pieces).size();
  const auto x_size = static_cast<std::size_t>(scene.size_x);
  const auto y_size = static_cast<std::size_t>(scene.size_y);
  const auto z_size = static_cast<std::size_t>(scene.size_z);
  // symbols[z][y][x], blank where no piece lies.
  const std::string blank(symbol_width, ' ');
  std::vector<std::string> cells(x_size * y_size * z_size, blank);
  std::size_t covered = 0;
  for (const ViewPiece& piece : scene.pieces)
    for (const Cube& cube : piece.cubes) {
      // x runs fastest, then y, then z: in a box of 4 by 3 by 2 the cube (1, 2, 1) goes to (1 * 3
      // + 2) * 4 + 1 = 21 of 24 cells. There is no range check, so the scene's sizes must enclose
      // every cube.
      const auto at =
          (static_cast<std::size_t>(cube.z) * y_size + static_cast<std::size_t>(cube.y)) * x_size +
          static_cast<std::size_t>(cube.x);
      cells[at] = piece_symbol(piece.number, pieces);
      ++covered;
    }
  // This counts cubes, not cells, and so relies on no two cubes sharing a cell.
  const bool holes = covered < cells.size();

  std::vector<Block> layers;
  for (std::size_t z = 0; z < z_size; ++z) {
    Block layer;
    layer.lines.push_back("z = " + std::to_string(z + 1));
    for (std::size_t row = 0; row < y_size; ++row) {
      // Text runs downwards and y upwards, so the highest y comes first.
      const std::size_t y = y_size - 1 - row;
      std::string line;
      for (std::size_t x = 0; x < x_size; ++x) {
        if (x > 0) line += ' ';
        line += cells[(z * y_size + y) * x_size + x];
      }
      layer.lines.push_back(line);
    }
    // The heading counts too: over a grid of two letters, 3 wide, it makes the block 5 wide.
    for (const std::string& line : layer.lines) layer.width = std::max(layer.width, line.size());
    layers.push_back(std::move(layer));
  }

  out << (z_size == 1 ? "The layer z = 1" : "The layers z = 1 to " + std::to_string(z_size))
      << ", seen from above: x to the right, y upwards" << (holes ? ", a blank for a hole" : "")
      << ".\n\n";
  write_blocks(out, layers);
  out << '\n';
  write_key(out, scene, pieces);
}
