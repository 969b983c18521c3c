/*
 * Lists the completions of a partial packing by turning its cell masks back into the path of
 * placements that the ordered search takes, then searching below that path. Each board found goes
 * through forward, which hands the visitor one mask per piece.
 */
#include "solver/packing_stand_in.h"

#include <bit>

#include "solver/search.h"

std::unique_ptr<const PackingTables> make_packing_tables(const OrientationTable prepared) {
  return std::make_unique<const PackingTables>(PackingTables{prepared});
}

namespace {

struct Forward {
  PackingVisitor visitor;
  void* context;
};

void forward(const Board& board, const Placement*, void* context) {
  const auto& f = *static_cast<Forward*>(context);
  uint64_t cells[PIECE_COUNT] = {};
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x) {
        const int32_t p = board[board_index(x, y, z)];
        if (p >= 0) cells[p] |= uint64_t{1} << (x + BOX_X * (y + BOX_Y * z));
      }
  f.visitor(cells, f.context);
}

bool orientation_at(const Piece& o, int32_t cell, uint64_t& mask) {
  // Preparation puts cube 0 at the origin, so it takes the cell itself and the loop starts at 1.
  mask = uint64_t{1} << cell;
  const int32_t x = cell % BOX_X, y = cell / BOX_X % BOX_Y, z = cell / (BOX_X * BOX_Y);
  for (int32_t k = 1; k < o.count; ++k) {
    const int32_t cx = x + o.cubes[k]->x, cy = y + o.cubes[k]->y, cz = z + o.cubes[k]->z;
    // Tested per axis, since x = 3 would otherwise wrap: (3, 0, 0) gives bit 3, which is cell (0,
    // 1, 0).
    if (cx < 0 || cx >= BOX_X || cy < 0 || cy >= BOX_Y || cz < 0 || cz >= BOX_Z) return false;
    mask |= uint64_t{1} << (cx + BOX_X * (cy + BOX_Y * cz));
  }
  return true;
}

}  // namespace

uint64_t list_packings(const PackingTables& tables, const uint64_t* cells, PackingVisitor visitor,
                       void* context) {
  Placement prefix[PIECE_COUNT];
  int32_t length = 0;
  // Bits above the box count as occupied, so a full board is all ones and ends the loop.
  uint64_t occupied = ~((uint64_t{1} << BOX_CELLS) - 1);
  for (bool found = true; found && occupied != ~uint64_t{0};) {
    found = false;
    const int32_t cell = std::countr_one(occupied);
    for (int32_t i = 0; i < PIECE_COUNT && !found; ++i) {
      // The path always covers the lowest empty cell next, so only a piece whose lowest bit is
      // there can follow.
      if (cells[i] == 0 || std::countr_zero(cells[i]) != cell) continue;
      for (int32_t j = 0; tables.prepared[i][j] != nullptr; ++j) {
        uint64_t mask;
        if (orientation_at(*tables.prepared[i][j], cell, mask) && mask == cells[i]) {
          prefix[length++] = {i, j};
          occupied |= mask;
          found = true;
          break;
        }
      }
    }
  }
  Forward f{visitor, context};
  return search_subtree(tables.prepared, forward, &f, prefix, length).solutions;
}
