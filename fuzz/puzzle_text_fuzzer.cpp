// Arbitrary bytes through the strict readers of piece and shape text. A fault is one line; a
// piece text that is read is valid (pieces of distinct cubes in range), written back it reads as
// the same pieces in a fixed form, and the degrading reader agrees with it; a shape that is read
// is at most 64 distinct cells in scan order, in the corner.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/puzzle_text.h"

namespace {

void check_fault(const std::string& fault) {
  if (fault.find('\n') != std::string::npos) std::abort();
}

bool same_pieces(const PieceList a, const PieceList b) {
  if (list_length(a) != list_length(b)) return false;
  for (int32_t i = 0; i < list_length(a); ++i)
    if (compare_pieces(*a[i], *b[i]) != 0) return false;
  return true;
}

std::string text_of(const PieceList pieces) {
  std::ostringstream out;
  write_piece_text(out, pieces);
  return out.str();
}

void check_pieces(std::string_view text) {
  PieceListHolder pieces;
  const std::string fault = read_piece_text(text, pieces);
  check_fault(fault);
  if (!fault.empty()) {
    if (pieces) std::abort();
    return;
  }
  const int32_t n = list_length(pieces.get());
  if (n < 1) std::abort();
  for (int32_t i = 0; i < n; ++i) {
    const Piece& piece = *pieces.get()[i];
    if (piece.count < 1) std::abort();
    for (int32_t j = 0; j < piece.count; ++j) {
      const Cube& cube = *piece.cubes[j];
      for (const int32_t c : {cube.x, cube.y, cube.z})
        if (c < 0 || c >= COORDINATE_MAX) std::abort();
      for (int32_t k = 0; k < j; ++k)
        if (compare_cubes(cube, *piece.cubes[k]) == 0) std::abort();
    }
  }
  const std::string written = text_of(pieces.get());
  PieceListHolder again;
  if (!read_piece_text(written, again).empty()) std::abort();
  if (!same_pieces(pieces.get(), again.get()) || text_of(again.get()) != written) std::abort();
  const PieceListHolder lenient(parse_piece_list(written.c_str()));
  if (!same_pieces(pieces.get(), lenient.get())) std::abort();
}

void check_shape(std::string_view text) {
  std::vector<Cube> cells;
  const std::string fault = read_shape_text(text, cells);
  check_fault(fault);
  if (!fault.empty()) {
    if (!cells.empty()) std::abort();
    return;
  }
  if (cells.empty() || cells.size() > static_cast<std::size_t>(PUZZLE_CELLS_MAX)) std::abort();
  Cube least = cells.front();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0 && compare_cubes(cells[i - 1], cells[i]) >= 0) std::abort();
    least = Cube(std::min(least.x, cells[i].x), std::min(least.y, cells[i].y),
                 std::min(least.z, cells[i].z));
  }
  if (least.x != 0 || least.y != 0 || least.z != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_pieces(text);
  check_shape(text);
  return 0;
}
