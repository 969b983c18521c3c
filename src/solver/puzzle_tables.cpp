#include "solver/puzzle_tables.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>
#include <utility>

#include "solver/cell_grid.h"

namespace {

template <typename Cells>
void lay_out_bits(PuzzleTables<Cells>& t, const CellGrid& grid) {
  int32_t size[3] = {0, 0, 0};
  for (const Cube& c : t.cells) {
    size[0] = std::max(size[0], c.x + 1);
    size[1] = std::max(size[1], c.y + 1);
    size[2] = std::max(size[2], c.z + 1);
  }
  const int64_t volume = int64_t{size[0]} * size[1] * size[2];
  t.box_layout = volume <= CELL_BITS<Cells>;
  t.cell_of_bit.fill(-1);
  Cells cells = 0;
  for (int32_t k = 0; k < t.cell_count; ++k) {
    const Cube& c = t.cells[static_cast<std::size_t>(k)];
    const int32_t bit = t.box_layout ? c.x + size[0] * (c.y + size[1] * c.z) : k;
    t.bit_of_cell[static_cast<std::size_t>(k)] = bit;
    t.cell_of_bit[static_cast<std::size_t>(bit)] = k;
    cells |= cell_bit<Cells>(bit);
  }
  t.wall = ~cells;
  if (t.box_layout) {
    t.step_y = size[1] == 1 ? 0 : size[0];
    t.step_z = size[0] * size[1];
    t.flat = size[2] == 1;
    for (int32_t z = 0; z < size[2]; ++z)
      for (int32_t y = 0; y < size[1]; ++y)
        for (int32_t x = 0; x < size[0]; ++x) {
          const Cells bit = cell_bit<Cells>(x + size[0] * (y + size[1] * z));
          if (x < size[0] - 1) t.not_last_x |= bit;
          if (x > 0) t.not_first_x |= bit;
          if (y < size[1] - 1) t.not_last_y |= bit;
          if (y > 0) t.not_first_y |= bit;
        }
    return;
  }
  const int32_t steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int32_t k = 0; k < t.cell_count; ++k)
    for (const auto& step : steps) {
      Cube n = t.cells[static_cast<std::size_t>(k)];
      n.translate(step[0], step[1], step[2]);
      const int32_t other = grid.index(n);
      if (other >= 0) t.neighbours[static_cast<std::size_t>(k)] |= cell_bit<Cells>(other);
    }
}

bool same_rotations(const PieceList a, const PieceList b) {
  if (list_length(a) != list_length(b)) return false;
  for (int32_t j = 0; b[j] != nullptr; ++j) {
    bool found = false;
    for (int32_t i = 0; a[i] != nullptr && !found; ++i) found = compare_pieces(*a[i], *b[j]) == 0;
    if (!found) return false;
  }
  return true;
}

bool holds_shape(const PieceList list, const Piece& shape) {
  for (int32_t i = 0; list[i] != nullptr; ++i)
    if (compare_pieces(*list[i], shape) == 0) return true;
  return false;
}

bool face_connected(const Piece& piece) {
  const int32_t n = piece.count;
  std::vector<bool> reached(static_cast<std::size_t>(n), false);
  std::vector<int32_t> todo{0};
  reached[0] = true;
  int32_t seen = 1;
  while (!todo.empty()) {
    const Cube a = *piece.cubes[todo.back()];
    todo.pop_back();
    for (int32_t j = 0; j < n; ++j) {
      const Cube& b = *piece.cubes[j];
      const int64_t distance = std::abs(int64_t{a.x} - b.x) + std::abs(int64_t{a.y} - b.y) +
                               std::abs(int64_t{a.z} - b.z);
      if (distance != 1 || reached[static_cast<std::size_t>(j)]) continue;
      reached[static_cast<std::size_t>(j)] = true;
      ++seen;
      todo.push_back(j);
    }
  }
  return seen == n;
}

template <typename Cells>
void sort_kinds(PuzzleTables<Cells>& t, const OrientationTable table, const PieceList pieces) {
  t.kind_of.assign(static_cast<std::size_t>(t.piece_count), -1);
  for (int32_t i = 0; i < t.piece_count; ++i) {
    for (int32_t j = 0; j < i && t.kind_of[static_cast<std::size_t>(i)] < 0; ++j)
      if (same_rotations(table[j], table[i]))
        t.kind_of[static_cast<std::size_t>(i)] = t.kind_of[static_cast<std::size_t>(j)];
    if (t.kind_of[static_cast<std::size_t>(i)] >= 0) continue;
    t.kind_of[static_cast<std::size_t>(i)] = t.kind_total++;
    t.kind_size.push_back(pieces[i]->count);
    t.kind_first.push_back(i);
    t.kind_pieces.emplace_back();
  }
  t.lower_of_kind.assign(static_cast<std::size_t>(t.piece_count), 0);
  for (int32_t i = 0; i < t.piece_count; ++i) {
    auto& same = t.kind_pieces[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(i)])];
    for (const int32_t lower : same)
      t.lower_of_kind[static_cast<std::size_t>(i)] |= cell_bit<Cells>(lower);
    same.push_back(i);
  }
  t.kind_count.clear();
  for (const auto& same : t.kind_pieces) t.kind_count.push_back(static_cast<int32_t>(same.size()));

  bool connected = true;
  int32_t smallest = pieces[0]->count;
  t.fillable.fill(false);
  t.fillable[0] = true;
  for (int32_t i = 0; i < t.piece_count; ++i) {
    const int32_t size = pieces[i]->count;
    connected = connected && face_connected(*pieces[i]);
    smallest = std::min(smallest, size);
    for (int32_t total = CELL_BITS<Cells>; total >= size; --total)
      if (t.fillable[static_cast<std::size_t>(total - size)])
        t.fillable[static_cast<std::size_t>(total)] = true;
  }
  const bool cuts = connected && t.techniques.region_cuts;
  t.cut_isolated = cuts && smallest >= 2;
  const auto sizes = t.fillable.begin() + std::min(t.cell_count, CELL_BITS<Cells>) + 1;
  t.cut_regions = cuts && std::find(t.fillable.begin() + 2, sizes, false) != sizes;
}

// The kind of each kind's mirror image, -1 where the set holds none.
template <typename Cells>
std::vector<int32_t> mirror_kinds(const PuzzleTables<Cells>& t, const OrientationTable table) {
  std::vector<int32_t> mirror(static_cast<std::size_t>(t.kind_total), -1);
  for (int32_t k = 0; k < t.kind_total; ++k) {
    Piece image(*table[t.kind_first[static_cast<std::size_t>(k)]][0]);
    image.mirror_x();
    for (int32_t other = 0; other < t.kind_total; ++other)
      if (holds_shape(table[t.kind_first[static_cast<std::size_t>(other)]], image))
        mirror[static_cast<std::size_t>(k)] = other;
  }
  return mirror;
}

// Whether the kinds map onto kinds of as many pieces each.
template <typename Cells>
bool keeps_counts(const PuzzleTables<Cells>& t, const std::vector<int32_t>& image) {
  for (int32_t k = 0; k < t.kind_total; ++k) {
    const int32_t m = image[static_cast<std::size_t>(k)];
    if (m < 0 ||
        t.kind_count[static_cast<std::size_t>(m)] != t.kind_count[static_cast<std::size_t>(k)])
      return false;
  }
  return true;
}

// The kind that the motion carries each planar kind onto, -1 where its orientations go onto
// those of no kind. A motion that keeps the z axis carries the quarter turns about z of a piece
// onto those of its image; any other may carry them onto shapes that are no piece's quarter
// turns, so every orientation is looked up.
template <typename Cells>
std::vector<int32_t> planar_kind_images(const PuzzleTables<Cells>& t, const OrientationTable table,
                                        const Motion& motion) {
  std::vector<int32_t> image(static_cast<std::size_t>(t.kind_total), -1);
  for (int32_t k = 0; k < t.kind_total; ++k) {
    const PieceList own = table[t.kind_first[static_cast<std::size_t>(k)]];
    for (int32_t other = 0; other < t.kind_total && image[static_cast<std::size_t>(k)] < 0;
         ++other) {
      const PieceList theirs = table[t.kind_first[static_cast<std::size_t>(other)]];
      bool onto = list_length(own) == list_length(theirs);
      for (int32_t o = 0; onto && own[o] != nullptr; ++o)
        onto = holds_shape(theirs, moved_piece(*own[o], motion));
      if (onto) image[static_cast<std::size_t>(k)] = other;
    }
  }
  return image;
}

// A cube of an orientation as its exact distance from the orientation's first cube.
struct Offset {
  int64_t x;
  int64_t y;
  int64_t z;
};

// The cells of an orientation, given by its offsets, with its first cube on cell k; false when
// one falls outside.
template <typename Cells>
bool placed_cells(const PuzzleTables<Cells>& t, const CellGrid& grid, const Offset* begin,
                  const Offset* end, int32_t k, Cells& cells) {
  const Cube& at = t.cells[static_cast<std::size_t>(k)];
  cells = 0;
  for (const Offset* o = begin; o != end; ++o) {
    const int32_t index = grid.index(at.x + o->x, at.y + o->y, at.z + o->z);
    if (index < 0) return false;
    cells |= cell_bit<Cells>(t.bit_of_cell[static_cast<std::size_t>(index)]);
  }
  return true;
}

template <typename Cells>
void fill_all_fits(PuzzleTables<Cells>& t, const CellGrid& grid, const OrientationTable table) {
  // The offsets of every orientation, made once: orientation o of piece p has those from
  // first_offset[first_orientation[p] + o] to the next orientation's.
  std::vector<Offset> offsets;
  std::vector<std::size_t> first_offset;
  std::vector<std::size_t> first_orientation;
  for (int32_t p = 0; p < t.piece_count; ++p) {
    first_orientation.push_back(first_offset.size());
    for (int32_t o = 0; table[p][o] != nullptr; ++o) {
      first_offset.push_back(offsets.size());
      const Piece& orientation = *table[p][o];
      const Cube& first = *orientation.cubes[0];
      for (int32_t j = 0; j < orientation.count; ++j) {
        const Cube& c = *orientation.cubes[j];
        offsets.push_back({int64_t{c.x} - first.x, int64_t{c.y} - first.y, int64_t{c.z} - first.z});
      }
    }
  }
  first_offset.push_back(offsets.size());
  t.first_all_fit.assign(
      static_cast<std::size_t>(CELL_BITS<Cells> + 1) * static_cast<std::size_t>(t.piece_count + 1),
      0);
  for (int32_t bit = 0; bit <= CELL_BITS<Cells>; ++bit)
    for (int32_t p = 0; p <= t.piece_count; ++p) {
      t.first_all_fit[t.fit_row(bit, p)] = static_cast<uint32_t>(t.all_fits.size());
      if (bit == CELL_BITS<Cells> || p == t.piece_count) continue;
      const int32_t k = t.cell_of_bit[static_cast<std::size_t>(bit)];
      if (k < 0) continue;
      const std::size_t row = first_orientation[static_cast<std::size_t>(p)];
      for (int32_t o = 0; table[p][o] != nullptr; ++o) {
        const std::size_t at = row + static_cast<std::size_t>(o);
        Cells cells = 0;
        if (placed_cells(t, grid, offsets.data() + first_offset[at],
                         offsets.data() + first_offset[at + 1], k, cells))
          t.all_fits.push_back({cells, o, true});
      }
    }
}

// The listing's P.
template <typename Cells>
int32_t listed_piece(const PuzzleTables<Cells>& t, const OrientationTable table) {
  int32_t most = 0;
  for (int32_t p = 0; p < t.piece_count; ++p)
    if (t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] == 1)
      most = std::max(most, list_length(table[p]));
  int32_t first = -1;
  for (int32_t p = 0; p < t.piece_count; ++p) {
    if (t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] != 1 ||
        list_length(table[p]) != most)
      continue;
    if (first < 0) first = p;
    Piece image(*table[p][0]);
    image.mirror_x();
    if (!holds_shape(table[p], image)) return p;
  }
  return first;
}

// The number of orbits of those elements on the piece's placements, by Burnside's lemma (the mean
// number of placements an element keeps), and whether only the identity keeps any.
struct Orbits {
  std::size_t count;
  bool free;
};

// Whether g carries the cells onto themselves; most placements tell at their first cube.
template <typename Cells>
bool keeps(const BitSymmetry<Cells>& g, Cells cells) {
  for (Cells c = cells; c != 0; c &= c - 1)
    if (!has_bit(cells, g.bit[static_cast<std::size_t>(lowest_bit(c))])) return false;
  return true;
}

template <typename Cells>
Orbits placement_orbits(const PuzzleTables<Cells>& t, int32_t piece) {
  const int32_t kind = t.kind_of[static_cast<std::size_t>(piece)];
  const auto rotations = static_cast<std::size_t>(
      std::count_if(t.group.begin(), t.group.end(),
                    [kind](const BitSymmetry<Cells>& g) { return turns_within(g, kind); }));
  std::size_t placements = 0;
  std::size_t kept_by_others = 0;  // by the rotations but the identity, which keeps every one
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    const std::size_t row = t.fit_row(bit, piece);
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f) {
      ++placements;
      for (std::size_t e = 1; e < t.group.size(); ++e)
        if (turns_within(t.group[e], kind) && keeps(t.group[e], t.all_fits[f].cells))
          ++kept_by_others;
    }
  }
  return {(placements + kept_by_others) / rotations, kept_by_others == 0};
}

// The count's P: the fewest roots, and no class test on their account where that can be had.
template <typename Cells>
int32_t counting_piece(const PuzzleTables<Cells>& t) {
  int32_t best = -1;
  Orbits fewest{};
  for (int32_t p = 0; p < t.piece_count; ++p) {
    if (t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] != 1)
      continue;
    const Orbits orbits = placement_orbits(t, p);
    if (best < 0 || std::pair(orbits.count, !orbits.free) < std::pair(fewest.count, !fewest.free)) {
      best = p;
      fewest = orbits;
    }
  }
  return best;
}

// How many times the fewest orbits a counting candidate may have.
constexpr std::size_t CANDIDATE_ORBITS_NUMERATOR = 3;
constexpr std::size_t CANDIDATE_ORBITS_DENOMINATOR = 2;

// Marks P's placements off their orbit's representative; answers whether H acts freely on them.
template <typename Cells>
bool mark_representatives(PuzzleTables<Cells>& t) {
  struct Entry {
    int32_t orientation;
    int32_t anchor;
    std::size_t fit;
  };
  std::vector<Entry> order;
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    const std::size_t row = t.fit_row(bit, t.chosen);
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f)
      order.push_back({t.all_fits[f].orientation, bit, f});
  }
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    return std::pair(a.orientation, a.anchor) < std::pair(b.orientation, b.anchor);
  });
  std::vector<std::pair<Cells, std::size_t>> by_cells(order.size());
  std::transform(order.begin(), order.end(), by_cells.begin(),
                 [&t](const Entry& e) { return std::pair(t.all_fits[e.fit].cells, e.fit); });
  std::sort(by_cells.begin(), by_cells.end());
  std::vector<bool> assigned(t.all_fits.size(), false);
  bool free_action = true;
  for (const Entry& e : order) {
    if (assigned[e.fit]) continue;
    const Cells cells = t.all_fits[e.fit].cells;
    for (const BitSymmetry<Cells>& g : t.group) {
      if (!g.keeps_chosen) continue;
      const Cells image = moved_cells(g, cells);
      if (&g != &t.group[0] && image == cells) free_action = false;
      const auto at =
          std::lower_bound(by_cells.begin(), by_cells.end(), std::pair(image, std::size_t{0}));
      assert(at != by_cells.end() && at->first == image);
      if (at == by_cells.end() || at->first != image || assigned[at->second]) continue;
      assigned[at->second] = true;
      t.all_fits[at->second].representative = at->second == e.fit;
    }
  }
  return free_action;
}

// Letters P's orientations (see Placement): those that no element of H carries onto an earlier
// one, in generation order, then the others, which no searched placement has. So a search that
// reduces P lists its letters as though P had only the orientations it is placed in.
template <typename Cells>
void letter_orientations(PuzzleTables<Cells>& t, const PieceList orientations,
                         const std::vector<Motion>& rotations) {
  const int32_t n = list_length(orientations);
  std::vector<bool> kept(static_cast<std::size_t>(n), true);
  for (int32_t o = 0; o < n; ++o)
    for (const Motion& m : rotations) {
      const Piece image = moved_piece(*orientations[o], m);
      for (int32_t e = 0; e < o && kept[static_cast<std::size_t>(o)]; ++e)
        if (compare_pieces(image, *orientations[e]) == 0) kept[static_cast<std::size_t>(o)] = false;
    }
  std::vector<int32_t> letter(static_cast<std::size_t>(n));
  int32_t next = 0;
  for (const bool first_pass : {true, false})
    for (int32_t o = 0; o < n; ++o)
      if (kept[static_cast<std::size_t>(o)] == first_pass)
        letter[static_cast<std::size_t>(o)] = next++;
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    const std::size_t row = t.fit_row(bit, t.chosen);
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f) {
      PuzzleFit<Cells>& fit = t.all_fits[f];
      assert(!fit.representative || kept[static_cast<std::size_t>(fit.orientation)]);
      fit.orientation = letter[static_cast<std::size_t>(fit.orientation)];
    }
  }
}

// At most so many kinds are placed at the root after P, each only with no more than the average
// kind's placements divided by the ratio.
constexpr int32_t CONSTRAINED_KINDS = 3;
constexpr std::size_t CONSTRAINED_RATIO = 4;

// The probes of a list that read `needed` (the bits some placement needs, less those always
// empty where it is read): each from the lowest bit not yet read, within the word.
template <typename Cells>
std::vector<int32_t> probe_shifts(Cells needed) {
  std::vector<int32_t> shifts;
  while (needed != 0) {
    const int32_t shift = std::min(lowest_bit(needed), CELL_BITS<Cells> - PROBE_BITS);
    shifts.push_back(shift);
    needed &= ~(Cells{PROBE_PATTERNS - 1} << shift);
  }
  return shifts;
}

// Appends the rows of a probe of the list at `shift`: need[j] is what placement j needs of the
// probed word. Row 0 holds every placement, the row of one bit those that do not need it, and
// any other row v the AND of the rows of v without its lowest bit and of that bit.
template <typename Cells>
void add_probe(PuzzleTables<Cells>& t, const std::vector<Cells>& need, ProbeSource source,
               int32_t shift) {
  const std::size_t words = (need.size() + 63) / 64;
  t.probes.push_back(
      {static_cast<uint32_t>(t.fit_masks.size()), source, static_cast<uint8_t>(shift)});
  const std::size_t row0 = t.fit_masks.size();
  t.fit_masks.resize(row0 + PROBE_PATTERNS * words, 0);
  uint64_t* rows = t.fit_masks.data() + row0;
  for (std::size_t j = 0; j < need.size(); ++j) {
    rows[j / 64] |= uint64_t{1} << (j % 64);
    for (int32_t bit = 0; bit < PROBE_BITS; ++bit)
      if (!has_bit(need[j], shift + bit))
        rows[(std::size_t{1} << bit) * words + j / 64] |= uint64_t{1} << (j % 64);
  }
  for (uint32_t v = 1; v < PROBE_PATTERNS; ++v) {
    if (std::has_single_bit(v)) continue;
    const uint64_t* rest = rows + (v & (v - 1)) * words;
    const uint64_t* lowest = rows + (v & (~v + 1)) * words;
    for (std::size_t w = 0; w < words; ++w) rows[v * words + w] = rest[w] & lowest[w];
  }
}

// A list of placements whose cells `empty` are always empty where it is read, before its masks
// are made.
template <typename Cells>
struct ListToMask {
  std::vector<FilledPiece<Cells>> placements;
  Cells empty;
  std::vector<Cells> cells;  // by placement: its cells, and its kind's bit
  std::vector<Cells> kinds;
  std::vector<int32_t> cell_shifts;
  std::vector<int32_t> kind_shifts;

  ListToMask(std::vector<FilledPiece<Cells>> list, Cells always_empty)
      : placements(std::move(list)), empty(always_empty) {
    for (const FilledPiece<Cells>& f : placements) {
      cells.push_back(f.cells);
      kinds.push_back(cell_bit<Cells>(f.kind));
    }
    cell_shifts =
        probe_shifts(std::reduce(cells.begin(), cells.end(), Cells{0}, std::bit_or{}) & ~empty);
    kind_shifts = probe_shifts(std::reduce(kinds.begin(), kinds.end(), Cells{0}, std::bit_or{}));
  }
  uint32_t probes() const { return static_cast<uint32_t>(cell_shifts.size() + kind_shifts.size()); }
};

// Box layout: the positions of the box (cells and holes) one step along +x, -x, +y, -y, +z or
// -z (0 to 5, the pocket directions) from those of `set`.
template <typename Cells>
Cells step_along(const PuzzleTables<Cells>& t, Cells set, int32_t direction) {
  switch (direction) {
    case 0:
      return (set & t.not_last_x) << 1;
    case 1:
      return (set & t.not_first_x) >> 1;
    case 2:
      return (set & t.not_last_y) << t.step_y;
    case 3:
      return (set & t.not_first_y) >> t.step_y;
    case 4:
      return t.flat ? 0 : set << t.step_z;
    default:
      return t.flat ? 0 : set >> t.step_z;
  }
}

constexpr int32_t BACK[4] = {1, 0, 3, 2};     // the opposite direction
constexpr int32_t LEFT_OF[4] = {2, 3, 1, 0};  // a quarter turn to the left

// Whether the piece (flat box layout) encloses positions of the box: a part of what it leaves of
// the box that reaches no side of it. Only a piece of seven cubes or more can.
template <typename Cells>
bool encloses(const PuzzleTables<Cells>& t, Cells cells) {
  if (bit_count(cells) < 7) return false;
  const Cells box = t.step_z == CELL_BITS<Cells> ? ~Cells{0} : (Cells{1} << t.step_z) - 1;
  const Cells sides = box & ~(t.not_first_x & t.not_last_x & t.not_first_y & t.not_last_y);
  const Cells rest = box & ~cells;
  for (Cells reached = rest & sides;;) {
    Cells grown = reached;
    for (int32_t d = 0; d < 4; ++d) grown |= step_along(t, reached, d);
    grown &= rest;
    if (grown == reached) return (rest & ~reached) != 0;
    reached = grown;
  }
}

// The ring of a placement of a flat box (see PlacementRing<Cells>). Walked with the piece on the
// left, the outline passes each side of a cube that faces out, along `ahead` (the outward direction
// turned left): beside it is a position `out`, which the walk leaves for out + ahead unless the
// outline turns in there (out + ahead is a cube of the piece: the next side is at `out` too).
// Where the outline turns round the cube instead, out + ahead is the corner position between the
// two sides, which the walk leaves backwards along the first side's outward direction. A piece
// without a hole has one outline, the whole walk, which passes every face neighbour.
// `next_to`: the face neighbours of `cells`.
template <typename Cells>
PlacementRing<Cells> ring_of(const PuzzleTables<Cells>& t, Cells cells, Cells next_to) {
  if (encloses(t, cells)) return {{0, 0, 0, 0}, next_to};
  Cells moved[4];  // the piece one step along each direction
  for (int32_t d = 0; d < 4; ++d) moved[d] = step_along(t, cells, d);
  PlacementRing<Cells> ring{};
  for (int32_t facing = 0; facing < 4; ++facing) {
    const int32_t ahead = LEFT_OF[facing];
    const Cells out = moved[facing] & ~cells;
    ring.onward[ahead] |= out & ~moved[BACK[ahead]];
    ring.onward[BACK[facing]] |=
        step_along(t, moved[ahead], facing) & ~moved[ahead] & ~out & ~cells;
  }
  // A step to a position that is no cell (a hole of the shape) ends the walk there, as one out of
  // the box does; a step out of the box is in no mask.
  for (int32_t d = 0; d < 4; ++d) {
    const Cells onto_cell = step_along(t, ~t.wall, BACK[d]);
    ring.onward[d] &= ~t.wall;
    ring.ends |= ring.onward[d] & ~onto_cell;
    ring.onward[d] &= onto_cell;
  }
  return ring;
}

// Makes the masked list, with `probes` probes, as many as it needs or more.
template <typename Cells>
MaskedList add_masked_list(PuzzleTables<Cells>& t, const ListToMask<Cells>& l, uint32_t probes) {
  MaskedList list;
  list.first = static_cast<uint32_t>(t.listed.size());
  list.size = static_cast<uint32_t>(l.placements.size());
  assert(list.words() <= MAX_MASK_WORDS<Cells> && (probes == 0 || l.probes() <= probes) &&
         probes <= MAX_PROBES<Cells>);
  list.first_probe = static_cast<uint32_t>(t.probes.size());
  list.probes = probes;
  t.listed.insert(t.listed.end(), l.placements.begin(), l.placements.end());
  // Only the region cuts read the rings (see cut_isolated).
  const bool rings = t.box_layout && t.flat && t.cut_isolated;
  for (const FilledPiece<Cells>& f : l.placements) {
    const Cells next_to = neighbour_cells(t, f.cells) & ~f.cells;
    t.listed_near.push_back(next_to);
    if (rings) t.listed_ring.push_back(ring_of(t, f.cells, next_to));
  }
  if (probes == 0) return list;
  for (const int32_t shift : l.cell_shifts) add_probe(t, l.cells, PROBE_OCCUPANCY, shift);
  for (const int32_t shift : l.kind_shifts) add_probe(t, l.kinds, PROBE_KINDS_USED, shift);
  // The rest read nothing, pattern 0 of the first probe's rows: every placement.
  for (uint32_t k = l.probes(); k < probes; ++k)
    t.probes.push_back({list.size == 0 ? 0 : t.probes[list.first_probe].masks, PROBE_NOTHING, 0});
  return list;
}

template <typename Cells>
uint32_t most_probes(const std::vector<ListToMask<Cells>>& lists) {
  uint32_t most = 0;
  for (const ListToMask<Cells>& l : lists) most = std::max(most, l.probes());
  return most;
}

template <typename Cells>
void fill_masked_lists(PuzzleTables<Cells>& t) {
  std::vector<ListToMask<Cells>> anchors;
  std::vector<FilledPiece<Cells>> placements;
  for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit) {
    placements.clear();
    for (int32_t k = 0; k < t.kind_total; ++k) {
      const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
      for (const PuzzleFit<Cells>* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f)
        placements.push_back({k, f->cells});
    }
    anchors.emplace_back(placements, cell_bit<Cells>(bit));
  }
  std::vector<ListToMask<Cells>> pairs;
  std::vector<std::size_t> pair_rows;
  t.dead_end_choice = t.box_layout && t.flat && t.techniques.dead_end_choice;
  for (int32_t bit = 0; bit < CELL_BITS<Cells> && t.dead_end_choice; ++bit) {
    const Cells near = neighbour_cells(t, cell_bit<Cells>(bit));
    for (Cells rest = near; rest != 0; rest &= rest - 1) {
      const int32_t n = lowest_bit(rest);
      const Cells others = near & ~cell_bit<Cells>(n);
      placements.clear();
      for (int32_t k = 0; k < t.kind_total; ++k)
        for (const Cells* c = t.cover_begin(bit, k); c != t.cover_end(bit, k); ++c)
          if ((*c & others) == 0) placements.push_back({k, *c});
      pairs.emplace_back(placements, cell_bit<Cells>(bit) | cell_bit<Cells>(n));
      pair_rows.push_back(static_cast<std::size_t>(bit) *
                              static_cast<std::size_t>(CELL_BITS<Cells>) +
                          static_cast<std::size_t>(n));
    }
  }
  // Without masks the lists are searched placement by placement, and have no probes.
  const bool masked = t.techniques.masked_lists;
  const uint32_t anchor_probes = masked ? most_probes(anchors) : 0;
  const uint32_t pair_probes = masked ? most_probes(pairs) : 0;
  std::size_t placements_in_all = 0;
  std::size_t rows_in_all = 0;
  for (const auto* lists : {&anchors, &pairs})
    for (const ListToMask<Cells>& l : *lists) {
      placements_in_all += l.placements.size();
      if (masked)
        rows_in_all += static_cast<std::size_t>(l.probes()) * PROBE_PATTERNS *
                       ((l.placements.size() + 63) / 64);
    }
  t.listed.reserve(placements_in_all);
  t.listed_near.reserve(placements_in_all);
  if (t.box_layout && t.flat && t.cut_isolated) t.listed_ring.reserve(placements_in_all);
  t.fit_masks.reserve(rows_in_all + FIT_MASK_PAD_WORDS);
  t.probes.reserve(anchors.size() * anchor_probes + pairs.size() * pair_probes);
  for (std::size_t bit = 0; bit < static_cast<std::size_t>(CELL_BITS<Cells>); ++bit)
    t.anchor_lists[bit] = add_masked_list(t, anchors[bit], anchor_probes);
  t.pair_lists.assign(static_cast<std::size_t>(CELL_BITS<Cells>) * CELL_BITS<Cells>, MaskedList{});
  for (std::size_t j = 0; j < pairs.size(); ++j)
    t.pair_lists[pair_rows[j]] = add_masked_list(t, pairs[j], pair_probes);
  t.fit_masks.resize(t.fit_masks.size() + FIT_MASK_PAD_WORDS, 0);
}

// Box layout: the face neighbour of cell bit b in each pocket direction, or -1 where there is
// none or it is wall.
template <typename Cells>
std::array<int32_t, POCKET_DIRECTIONS> pocket_neighbours(const PuzzleTables<Cells>& t, int32_t b) {
  std::array<int32_t, POCKET_DIRECTIONS> n{};
  for (int32_t i = 0; i < POCKET_DIRECTIONS; ++i) {
    const Cells to = step_along(t, cell_bit<Cells>(b), i) & ~t.wall;
    n[static_cast<std::size_t>(i)] = to == 0 ? -1 : lowest_bit(to);
  }
  return n;
}

template <typename Cells>
void fill_pocket_lists(PuzzleTables<Cells>& t) {
  t.pocket_first.clear();
  t.pocket_cells.clear();
  t.pocket_kinds.clear();
  if (!t.box_layout || t.flat || !t.techniques.pocket_choice) return;
  assert(t.kind_total < 64);
  for (int32_t b = 0; b < CELL_BITS<Cells>; ++b) {
    const std::array<int32_t, POCKET_DIRECTIONS> n = pocket_neighbours(t, b);
    for (uint32_t directions = 0; directions < 64; ++directions) {
      if (POCKET_SET_OF[directions] < 0) continue;
      t.pocket_first.push_back(static_cast<uint32_t>(t.pocket_cells.size()));
      Cells others = 0;
      bool real = (t.wall >> b & 1) == 0;
      for (int32_t i = 0; i < POCKET_DIRECTIONS; ++i) {
        const bool in_set = (directions >> i & 1) != 0;
        if (in_set && n[static_cast<std::size_t>(i)] < 0) real = false;
        if (!in_set && n[static_cast<std::size_t>(i)] >= 0)
          others |= cell_bit<Cells>(n[static_cast<std::size_t>(i)]);
      }
      if (!real) continue;
      std::vector<FilledPiece<Cells>> list;
      for (int32_t k = 0; k < t.kind_total; ++k)
        for (const Cells* c = t.cover_begin(b, k); c != t.cover_end(b, k); ++c)
          if ((*c & others) == 0) list.push_back({k, *c});
      std::stable_sort(list.begin(), list.end(),
                       [](const FilledPiece<Cells>& a, const FilledPiece<Cells>& c) {
                         return lowest_bit(a.cells) > lowest_bit(c.cells);
                       });
      for (const FilledPiece<Cells>& f : list) {
        t.pocket_cells.push_back(f.cells);
        t.pocket_kinds.push_back(uint64_t{1} << f.kind);
      }
      while (t.pocket_cells.size() % POCKET_LANES != 0) {
        t.pocket_cells.push_back(0);
        t.pocket_kinds.push_back(POCKET_PAD_KIND);
      }
    }
  }
  t.pocket_first.push_back(static_cast<uint32_t>(t.pocket_cells.size()));
  assert(t.pocket_first.size() == static_cast<std::size_t>(CELL_BITS<Cells>) * POCKET_SETS + 1);
}

template <typename Cells>
void fill_searched(PuzzleTables<Cells>& t) {
  t.first_fit.assign(t.first_all_fit.size(), 0);
  for (std::size_t row = 0; row < t.first_all_fit.size(); ++row) {
    t.first_fit[row] = static_cast<uint32_t>(t.fits.size());
    if (row + 1 == t.first_all_fit.size()) break;
    for (uint32_t f = t.first_all_fit[row]; f < t.first_all_fit[row + 1]; ++f)
      if (t.all_fits[f].representative) t.fits.push_back(t.all_fits[f]);
  }
  // The cover lists by counting sort: the sizes first, then each placement into the row of every
  // bit it covers, anchors ascending, so that a row lists its placements in anchor order.
  const std::size_t kinds = static_cast<std::size_t>(t.kind_total) + 1;
  const auto cover_row = [kinds](int32_t bit, int32_t kind) {
    return static_cast<std::size_t>(bit) * kinds + static_cast<std::size_t>(kind);
  };
  const auto for_each_cover = [&t](const auto& visit) {
    for (int32_t k = 0; k < t.kind_total; ++k) {
      const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
      for (int32_t anchor = 0; anchor < CELL_BITS<Cells>; ++anchor)
        for (const PuzzleFit<Cells>* f = t.fits_begin(anchor, piece);
             f != t.fits_end(anchor, piece); ++f)
          for (Cells c = f->cells; c != 0; c &= c - 1) visit(lowest_bit(c), k, f->cells);
    }
  };
  t.first_cover.assign(static_cast<std::size_t>(CELL_BITS<Cells> + 1) * kinds, 0);
  for_each_cover([&](int32_t bit, int32_t k, Cells) { ++t.first_cover[cover_row(bit, k) + 1]; });
  std::partial_sum(t.first_cover.begin(), t.first_cover.end(), t.first_cover.begin());
  t.cover.resize(t.first_cover.back());
  std::vector<uint32_t> next(t.first_cover);
  for_each_cover(
      [&](int32_t bit, int32_t k, Cells cells) { t.cover[next[cover_row(bit, k)]++] = cells; });
  fill_masked_lists(t);
  fill_pocket_lists(t);
  // The lists grew placement by placement: their room beyond their size is given back, which in
  // the shapes of many words is most of a table's memory.
  t.fits.shrink_to_fit();
  t.all_fits.shrink_to_fit();
  t.pocket_cells.shrink_to_fit();
  t.pocket_kinds.shrink_to_fit();
}

}  // namespace

template <typename Cells>
std::unique_ptr<PuzzleTables<Cells>> build_puzzle_tables(const Puzzle& puzzle, TablesFor use,
                                                         int32_t chosen,
                                                         const Techniques& techniques) {
  auto t = std::make_unique<PuzzleTables<Cells>>();
  t->techniques = techniques;
  const PieceList pieces = puzzle.pieces.get();
  t->piece_count = list_length(pieces);
  t->cells = puzzle.cells;
  t->cell_count = static_cast<int32_t>(t->cells.size());
  assert(t->piece_count >= 1 && t->piece_count <= MAX_PUZZLE_PIECES<Cells> &&
         t->cell_count <= CELL_BITS<Cells>);
  const CellGrid grid(t->cells);
  lay_out_bits(*t, grid);
  const OrientationTableHolder table(make_orientation_table(pieces, puzzle.planar));
  sort_kinds(*t, table.get(), pieces);
  fill_all_fits(*t, grid, table.get());

  std::vector<int32_t> identity(static_cast<std::size_t>(t->kind_total));
  std::iota(identity.begin(), identity.end(), 0);
  const std::vector<int32_t> mirror =
      puzzle.planar ? std::vector<int32_t>{} : mirror_kinds(*t, table.get());
  const bool improper = puzzle.mirror && (puzzle.planar || keeps_counts(*t, mirror));
  std::vector<Motion> motions;  // of the elements of G
  for (const ShapeSymmetry& s : shape_symmetries(t->cells, improper)) {
    BitSymmetry<Cells> g{{}, {}, s.motion.proper};
    g.bit.fill(-1);
    for (int32_t k = 0; k < t->cell_count; ++k)
      g.bit[static_cast<std::size_t>(t->bit_of_cell[static_cast<std::size_t>(k)])] =
          t->bit_of_cell[static_cast<std::size_t>(s.image[static_cast<std::size_t>(k)])];
    g.kind = puzzle.planar ? planar_kind_images(*t, table.get(), s.motion)
                           : (g.proper ? identity : mirror);
    // An improper motion that moves cells and kinds as an element already in G does (the mirror
    // through a flat shape's layer, as the identity) adds nothing.
    const bool alike = !g.proper && std::any_of(t->group.begin(), t->group.end(),
                                                [&g](const BitSymmetry<Cells>& h) {
                                                  return h.bit == g.bit && h.kind == g.kind;
                                                });
    if (!keeps_counts(*t, g.kind) || alike) continue;
    t->group.push_back(std::move(g));
    motions.push_back(s.motion);
  }

  t->chosen = chosen >= 0                 ? chosen
              : use == TablesFor::listing ? listed_piece(*t, table.get())
              : techniques.orbits         ? counting_piece(*t)
                                          : -1;
  const int32_t p_kind = t->chosen < 0 ? -1 : t->kind_of[static_cast<std::size_t>(t->chosen)];
  std::vector<Motion> rotations;  // H but the identity
  for (std::size_t e = 0; e < t->group.size() && p_kind >= 0; ++e) {
    BitSymmetry<Cells>& g = t->group[e];
    g.onto_chosen =
        static_cast<int32_t>(std::find(g.kind.begin(), g.kind.end(), p_kind) - g.kind.begin());
    g.keeps_chosen = turns_within(g, p_kind);
    if (e > 0 && g.keeps_chosen) rotations.push_back(motions[e]);
  }
  const bool free_action = t->chosen >= 0 && mark_representatives(*t);
  if (t->chosen >= 0) letter_orientations(*t, table.get()[t->chosen], rotations);
  t->rotations_move_p = free_action;
  const bool all_in_h = std::all_of(t->group.begin(), t->group.end(),
                                    [](const BitSymmetry<Cells>& g) { return g.keeps_chosen; });
  t->needs_test = t->group.size() > 1 && !(free_action && all_in_h);
  fill_searched(*t);
  return t;
}

// A kind far more constrained than the average one is placed first in all its placements, as
// the root of the search; one as free as the others would only multiply the work.
template <typename Cells>
void choose_constrained(PuzzleTables<Cells>& t) {
  t.constrained.clear();
  if (!t.techniques.lead) return;
  std::vector<std::pair<std::size_t, int32_t>> singles;
  std::size_t all = 0;
  for (int32_t k = 0; k < t.kind_total; ++k) {
    const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
    std::size_t placements = 0;
    for (int32_t bit = 0; bit < CELL_BITS<Cells>; ++bit)
      placements += static_cast<std::size_t>(t.fits_end(bit, piece) - t.fits_begin(bit, piece));
    all += placements;
    if (t.kind_count[static_cast<std::size_t>(k)] == 1 && piece != t.chosen)
      singles.emplace_back(placements, k);
  }
  std::sort(singles.begin(), singles.end());
  const auto most =
      static_cast<std::size_t>(std::max(0, std::min(CONSTRAINED_KINDS, t.piece_count - 2)));
  for (std::size_t j = 0; j < singles.size() && j < most; ++j) {
    if (singles[j].first * CONSTRAINED_RATIO * static_cast<std::size_t>(t.kind_total) > all) break;
    t.constrained.push_back(singles[j].second);
  }
}

template <typename Cells>
std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>& t) {
  std::vector<int32_t> candidates;
  if (t.chosen < 0) return candidates;
  const Orbits fewest = placement_orbits(t, t.chosen);
  candidates.push_back(t.chosen);
  for (int32_t p = 0; p < t.piece_count; ++p) {
    if (p == t.chosen ||
        t.kind_count[static_cast<std::size_t>(t.kind_of[static_cast<std::size_t>(p)])] != 1)
      continue;
    const Orbits orbits = placement_orbits(t, p);
    if (orbits.free == fewest.free &&
        orbits.count * CANDIDATE_ORBITS_DENOMINATOR <= fewest.count * CANDIDATE_ORBITS_NUMERATOR)
      candidates.push_back(p);
  }
  return candidates;
}

template <typename Cells>
std::unique_ptr<const PuzzleTables<Cells>> make_puzzle_tables(const Puzzle& puzzle, TablesFor use,
                                                              const Techniques& techniques) {
  auto t = build_puzzle_tables<Cells>(puzzle, use, -1, techniques);
  if (use == TablesFor::listing) choose_constrained(*t);
  return t;
}

template <typename Cells>
Cells moved_cells(const BitSymmetry<Cells>& g, Cells cells) {
  Cells moved = 0;
  for (; cells != 0; cells &= cells - 1)
    moved |= cell_bit<Cells>(g.bit[static_cast<std::size_t>(lowest_bit(cells))]);
  return moved;
}

template <typename Cells>
Cells neighbour_cells(const PuzzleTables<Cells>& t, Cells set) {
  if (t.box_layout) {
    const Cells along_z = t.flat ? 0 : (set >> t.step_z) | (set << t.step_z);
    return (((set >> 1) & t.not_last_x) | ((set << 1) & t.not_first_x) |
            ((set >> t.step_y) & t.not_last_y) | ((set << t.step_y) & t.not_first_y) | along_z) &
           ~t.wall;
  }
  Cells near = 0;
  for (; set != 0; set &= set - 1) near |= t.neighbours[static_cast<std::size_t>(lowest_bit(set))];
  return near;
}

template <typename Cells>
bool regions_can_fill(const PuzzleTables<Cells>& t, Cells occupied) {
  const Cells empty = ~occupied;
  if (t.cut_isolated && (empty & ~neighbour_cells(t, empty)) != 0) return false;
  if (!t.cut_regions) return true;
  for (Cells rest = empty; rest != 0;) {
    Cells region = rest & (~rest + 1);
    for (;;) {
      const Cells grown = (region | neighbour_cells(t, region)) & empty;
      if (grown == region) break;
      region = grown;
    }
    const int32_t size = bit_count(region);
    if (!t.fillable[static_cast<std::size_t>(size)]) return false;
    rest &= ~region;
  }
  return true;
}

template <typename Cells>
bool filling_key(const PuzzleTables<Cells>& t, const FilledPiece<Cells>* pieces, int32_t count,
                 Placement* placements, bool& p_representative) {
  // By lowest cell: the order in which the ordered search places the pieces.
  int32_t order[MAX_PUZZLE_PIECES<Cells>];
  for (int32_t d = 0; d < count; ++d) {
    int32_t at = d;
    while (at > 0 && lowest_bit(pieces[order[at - 1]].cells) > lowest_bit(pieces[d].cells)) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = d;
  }
  int32_t used[MAX_PUZZLE_PIECES<Cells>] = {};
  p_representative = true;
  for (int32_t d = 0; d < count; ++d) {
    const FilledPiece<Cells>& piece = pieces[order[d]];
    const auto kind = static_cast<std::size_t>(piece.kind);
    const int32_t p = t.kind_pieces[kind][static_cast<std::size_t>(used[kind]++)];
    const int32_t anchor = lowest_bit(piece.cells);
    const std::size_t row = t.fit_row(anchor, p);
    const PuzzleFit<Cells>* f = t.all_fits.data() + t.first_all_fit[row];
    const PuzzleFit<Cells>* end = t.all_fits.data() + t.first_all_fit[row + 1];
    while (f != end && f->cells != piece.cells) ++f;
    if (f == end) return false;
    placements[d] = {p, f->orientation};
    if (p == t.chosen) p_representative = f->representative;
  }
  return true;
}

namespace {

// Whether P's image, the image under g of the piece `source`, lies on a representative: most
// images have not, and the whole image and its key are made only for the rest.
template <typename Cells>
bool p_image_on_representative(const PuzzleTables<Cells>& t, const BitSymmetry<Cells>& g,
                               const FilledPiece<Cells>& source) {
  const Cells image = moved_cells(g, source.cells);
  const std::size_t row = t.fit_row(lowest_bit(image), t.chosen);
  const PuzzleFit<Cells>* end = t.all_fits.data() + t.first_all_fit[row + 1];
  for (const PuzzleFit<Cells>* f = t.all_fits.data() + t.first_all_fit[row]; f != end; ++f)
    if (f->cells == image) return f->representative;
  return false;
}

// The piece of the filling of the kind, or -1 (never for a kind of the filling).
template <typename Cells>
int32_t piece_of_kind(const PuzzleTables<Cells>& t, const FilledPiece<Cells>* pieces,
                      int32_t kind) {
  for (int32_t i = 0; i < t.piece_count; ++i)
    if (pieces[i].kind == kind) return i;
  return -1;
}

}  // namespace

template <typename Cells>
bool least_of_class(const PuzzleTables<Cells>& t, const FilledPiece<Cells>* pieces) {
  const int32_t n = t.piece_count;
  Placement key[MAX_PUZZLE_PIECES<Cells>];
  Placement image_key[MAX_PUZZLE_PIECES<Cells>];
  FilledPiece<Cells> image[MAX_PUZZLE_PIECES<Cells>];
  bool on_representative = true;
  if (!filling_key(t, pieces, n, key, on_representative)) return false;
  // With P on a representative, an element of H other than the identity moves it off one where
  // H acts freely. The elements of H carry P's own kind onto it; most others (of a set closed
  // under mirroring) one other kind, its mirror image's: the piece of each is looked up once.
  const bool skip_rotations = t.rotations_move_p && on_representative;
  int32_t source[2] = {-1, -1};  // the pieces of P's kind and of `other_kind`
  int32_t other_kind = -1;
  for (std::size_t e = 1; e < t.group.size(); ++e) {
    const BitSymmetry<Cells>& g = t.group[e];
    if (g.keeps_chosen && skip_rotations) continue;
    if (t.chosen >= 0) {
      const bool own = g.onto_chosen == t.kind_of[static_cast<std::size_t>(t.chosen)];
      if (!own && g.onto_chosen != other_kind) {
        other_kind = g.onto_chosen;
        source[1] = -1;
      }
      int32_t& i = source[own ? 0 : 1];
      if (i < 0) i = piece_of_kind(t, pieces, g.onto_chosen);
      if (i < 0 || !p_image_on_representative(t, g, pieces[i])) continue;
    }
    for (int32_t i = 0; i < n; ++i)
      image[i] = {g.kind[static_cast<std::size_t>(pieces[i].kind)],
                  moved_cells(g, pieces[i].cells)};
    if (!filling_key(t, image, n, image_key, on_representative) || !on_representative) continue;
    const auto as_pair = [](const Placement& p) { return std::pair(p.piece, p.orientation); };
    if (std::lexicographical_compare(
            image_key, image_key + n, key, key + n,
            [&](const Placement& a, const Placement& b) { return as_pair(a) < as_pair(b); }))
      return false;
  }
  return true;
}

// Cells is a type here, which parentheses would not take.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KELM_TABLES_FOR(Cells)                                                                     \
  template std::unique_ptr<const PuzzleTables<Cells>> make_puzzle_tables(const Puzzle&, TablesFor, \
                                                                         const Techniques&);       \
  template std::unique_ptr<PuzzleTables<Cells>> build_puzzle_tables(const Puzzle&, TablesFor,      \
                                                                    int32_t, const Techniques&);   \
  template Cells moved_cells(const BitSymmetry<Cells>&, Cells);                                    \
  template std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>&);                   \
  template void choose_constrained(PuzzleTables<Cells>&);                                          \
  template Cells neighbour_cells(const PuzzleTables<Cells>&, Cells);                               \
  template bool regions_can_fill(const PuzzleTables<Cells>&, Cells);                               \
  template bool filling_key(const PuzzleTables<Cells>&, const FilledPiece<Cells>*, int32_t,        \
                            Placement*, bool&);                                                    \
  template bool least_of_class(const PuzzleTables<Cells>&, const FilledPiece<Cells>*);
// NOLINTEND(bugprone-macro-parentheses)
KELM_FOR_EACH_CELLS(KELM_TABLES_FOR)
