#include "cluster/count_parts.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "pieces/puzzle_text.h"
#include "solver/count_order.h"

namespace {

// A level below the split's below `split` parts is taken while it makes no more than this.
constexpr std::size_t PARTS_MOST = 100000;
constexpr std::size_t LEVEL_GROWTH_MOST = 4;

// FNV-1a, 64 bits: a name for a count, which tells apart counts that are not the same; nothing
// depends on it being hard to forge (a journal is only read from its owner's files).
class Hash {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ULL;
  }
  void add(uint64_t number) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    add(bytes, sizeof bytes);
  }
  void add(const std::string& text) {
    add(text.size());
    add(text.data(), text.size());
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
    return text;
  }

 private:
  uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The words of a set of cells, for the fingerprint.
void add_cells(Hash& hash, uint64_t cells) {
  hash.add(cells);
}
void add_cells(Hash& hash, Cells128 cells) {
  hash.add(static_cast<uint64_t>(cells));
  hash.add(static_cast<uint64_t>(cells >> 64));
}
template <std::size_t W>
void add_cells(Hash& hash, const WideCells<W>& cells) {
  for (const uint64_t word : cells.word) hash.add(word);
}

}  // namespace

CountParts::CountParts(const Puzzle& puzzle, std::size_t split) {
  const Puzzle turned = turned_for_count(puzzle);
  const std::size_t most = std::max(PARTS_MOST, split * LEVEL_GROWTH_MOST);
  Hash hash;
  hash.add(std::string(KELM_VERSION));
  std::ostringstream pieces;
  write_piece_text(pieces, puzzle.pieces.get());
  hash.add(pieces.str());
  hash.add(puzzle.cells.size());
  for (const Cube& cell : puzzle.cells) {
    hash.add(static_cast<uint64_t>(static_cast<uint32_t>(cell.x)));
    hash.add(static_cast<uint64_t>(static_cast<uint32_t>(cell.y)));
    hash.add(static_cast<uint64_t>(static_cast<uint32_t>(cell.z)));
  }
  hash.add(puzzle.mirror ? 1 : 0);
  hash.add(puzzle.planar ? 1 : 0);
  hash.add(split);
  with_cells_for(static_cast<int32_t>(puzzle.cells.size()), [&]<typename Cells>() {
    Engine<Cells> engine{make_count_tables<Cells>(turned), {}};
    engine.parts = split_puzzle_count(*engine.tables, split, most);
    hash.add(engine.parts.ends.size());
    for (const std::size_t end : engine.parts.ends) hash.add(end);
    for (const FilledPiece<Cells>& piece : engine.parts.paths) {
      hash.add(static_cast<uint64_t>(static_cast<uint32_t>(piece.kind)));
      add_cells(hash, piece.cells);
    }
    engine_ = std::move(engine);
  });
  fingerprint_ = hash.hex();
}
