#include "solver/puzzle_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <numeric>
#include <random>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "solver/cpu_form.h"
#include "solver/stop.h"

namespace {

constexpr int32_t STOP_CHECK_DEPTH = 4;
// The cells with one empty neighbour whose fits the counting search weighs besides the first
// empty cell, where there are no pocket lists.
constexpr int32_t DEAD_END_CANDIDATES = 3;
// At most this many fits on the first empty cell are taken without weighing other cells: with
// the masked lists of dead ends, and with the pocket lists.
constexpr int32_t FIRST_ONLY_FITS = 2;
constexpr int32_t POCKET_FIRST_ONLY_FITS = 3;
// With the pocket lists, a best count this low ends the weighing of the cells with two empty
// neighbours.
constexpr int32_t POCKET_PAIR_FITS = 5;
// The most words of a mask that the counting search keeps while it branches over it, 512
// placements, more than any list of the cubes of puzzles/ holds (the later words of a longer
// list's mask are made again as the branches reach them). So a level of the recursion keeps to a
// few hundred bytes of the stack.
constexpr uint32_t KEPT_MASK_WORDS = 8;
static_assert(KEPT_MASK_WORDS == 2 * POCKET_LANES && KEPT_MASK_WORDS <= FIT_MASK_PAD_WORDS + 1);
// The most levels of count_next a parallel count is split below its roots.
constexpr int32_t MAX_SPLIT_LEVELS = 3;
// The memo holds the nodes with this many pieces left, in 2^MEMO_SLOT_BITS slots of 16 bytes
// (256 KiB a searching thread). Of three to five pieces left four saves the most in 6x10x1; more
// slots, 1 MiB, cost more in cache misses and clearing than their hits save.
constexpr int32_t MEMO_PIECES_LEFT = 4;
constexpr int32_t MEMO_SLOT_BITS = 14;

Cells piece_bit(int32_t piece) {
  return Cells{1} << piece;
}

struct Lister {
  const PuzzleTables& t;
  PuzzleSolutionCallback callback;
  void* context;
  Placement placements[MAX_PUZZLE_PIECES];
  Cells cells[MAX_PUZZLE_PIECES];
};

[[gnu::noinline]] void report_listed(Lister& s) {
  if (stop_requested()) return;
  if (s.t.needs_test) {
    FilledPiece filled[MAX_PUZZLE_PIECES];
    for (int32_t d = 0; d < s.t.piece_count; ++d)
      filled[d] = {s.t.kind_of[static_cast<std::size_t>(s.placements[d].piece)], s.cells[d]};
    if (!least_of_class(s.t, filled)) return;
  }
  s.callback(s.placements, s.cells, s.context);
}

// On entry every cell below the first empty one of `occupied` is covered, `free_pieces` are the
// pieces not yet placed, and placements[0, depth) and cells[0, depth) hold the path.
void list_next(Lister& s, Cells occupied, Cells free_pieces, Cells first_pieces, int32_t depth) {
  if (depth < STOP_CHECK_DEPTH && stop_requested()) return;
  if (depth == s.t.piece_count) {
    report_listed(s);
    return;
  }
  const int32_t cell = std::countr_one(occupied);
  for (Cells pieces = free_pieces & first_pieces; pieces != 0; pieces &= pieces - 1) {
    const int32_t p = std::countr_zero(pieces);
    if ((free_pieces & s.t.lower_of_kind[static_cast<std::size_t>(p)]) != 0) continue;
    for (const PuzzleFit* f = s.t.fits_begin(cell, p); f != s.t.fits_end(cell, p); ++f) {
      if ((f->cells & occupied) != 0) continue;
      const Cells next = occupied | f->cells;
      if (depth + 1 < s.t.piece_count && !regions_can_fill(s.t, next)) continue;
      s.placements[depth] = {p, f->orientation};
      s.cells[depth] = f->cells;
      list_next(s, next, free_pieces & ~piece_bit(p), ~Cells{0}, depth + 1);
    }
  }
}

Cells all_pieces(int32_t count) {
  return count == 64 ? ~Cells{0} : piece_bit(count) - 1;
}

struct Counter {
  const PuzzleTables& t;
  SolutionCount count = 0;
  Cells free_kinds = 0;
  int32_t remaining[MAX_PUZZLE_PIECES] = {};
  // At each depth of the path: the empty cells left, and whether they are one face-connected
  // region.
  int32_t empty_cells[MAX_PUZZLE_PIECES + 1] = {};
  bool one_region[MAX_PUZZLE_PIECES + 1] = {};
  // The region cuts may look only at the placed piece's region (see can_fill_after), and the
  // pieces all have the same size.
  bool local_cuts = false;
  bool one_size = false;
  FilledPiece filled[MAX_PUZZLE_PIECES] = {};
  // When splitting a count: the depth at which count_next records its path as a part instead of
  // searching on (-1: never), the parts met so far, and where to store them (null: only count).
  int32_t split_depth = -1;
  std::size_t parts_met = 0;
  PuzzleCountParts* parts = nullptr;
  // Where each counted filling goes as well, when listing (null: only count).
  PuzzleFillingSink sink = nullptr;
  void* sink_context = nullptr;
  // count_next looks at the stop request above this depth: the first levels below where it starts.
  int32_t stop_depth = STOP_CHECK_DEPTH;
  // The form the recursion runs in: baseline, or avx2 where the CPU has it.
  CpuForm form = CpuForm::baseline;
  // fit_mask's own: the rows of a list's probes, here rather than on the recursion's stack.
  const uint64_t* rows[MAX_PROBES] = {};
  // The memo's slots (null: none) and the shift that makes a slot number of a state's hash.
  PuzzleCountMemo::Slot* memo = nullptr;
  int32_t memo_shift = 64;
};

void record_part(Counter& s, int32_t depth) {
  ++s.parts_met;
  if (s.parts == nullptr) return;
  s.parts->paths.insert(s.parts->paths.end(), s.filled, s.filled + depth);
  s.parts->ends.push_back(s.parts->paths.size());
}

// A piece of the kind placed, and taken back.
void take(Counter& s, int32_t kind) {
  if (--s.remaining[kind] == 0) s.free_kinds &= ~piece_bit(kind);
}

void give_back(Counter& s, int32_t kind) {
  if (s.remaining[kind]++ == 0) s.free_kinds |= piece_bit(kind);
}

void count_found(Counter& s) {
  if (s.t.needs_test && !least_of_class(s.t, s.filled)) return;
  ++s.count;
  if (s.sink != nullptr) s.sink(s.filled, s.sink_context);
}

// POCKET_LANES words at a time (placements of a pocket list, words of a mask): the compiler makes
// these of whatever vector instructions the form has.
using Lanes = Cells __attribute__((vector_size(POCKET_LANES * sizeof(Cells))));

// The words a probe may read (see ProbeSource), by source.
struct ProbeWords {
  Cells read[PROBE_SOURCES];
};

[[gnu::always_inline]] inline ProbeWords probe_words(const Counter& s, Cells occupied) {
  return {{occupied, ~s.free_kinds, 0}};
}

// The row of a list's probe k for the words it reads.
[[gnu::always_inline]] inline const uint64_t* probe_row(const Counter& s, const MaskedList& list,
                                                        uint32_t k, const ProbeWords& words) {
  const Probe& p = s.t.probes[list.first_probe + k];
  return s.t.fit_masks.data() + p.masks +
         (words.read[p.source] >> p.shift & (PROBE_PATTERNS - 1)) * list.words();
}

// The placements of a list that fit the occupancy and are of a kind left, as a mask (see
// MaskedList; its first KEPT_MASK_WORDS words), and how many they are. The AND of a few rows
// costs less than a test of each placement, and has no branch on one whose outcome no predictor
// guesses.
[[gnu::always_inline]] inline int32_t fit_mask(Counter& s, const MaskedList& list, Cells occupied,
                                               uint64_t* mask) {
  const ProbeWords read = probe_words(s, occupied);
  const uint32_t words = list.words();
  if (words == 1) {
    uint64_t fits = ~uint64_t{0};
    for (uint32_t k = 0; k < list.probes; ++k) fits &= *probe_row(s, list, k, read);
    mask[0] = fits;
    return std::popcount(fits);
  }
  if (words <= KEPT_MASK_WORDS) {
    // The rows POCKET_LANES words at a time from their start, past the end of a short one (those
    // words are never read): two vectors hold any mask kept.
    Lanes low = ~Lanes{};
    Lanes high = ~Lanes{};
    Lanes row;
    if (words <= POCKET_LANES)
      for (uint32_t k = 0; k < list.probes; ++k) {
        std::memcpy(&row, probe_row(s, list, k, read), sizeof row);
        low &= row;
      }
    else
      for (uint32_t k = 0; k < list.probes; ++k) {
        const uint64_t* at = probe_row(s, list, k, read);
        std::memcpy(&row, at, sizeof row);
        low &= row;
        std::memcpy(&row, at + POCKET_LANES, sizeof row);
        high &= row;
      }
    std::memcpy(mask, &low, sizeof low);
    std::memcpy(mask + POCKET_LANES, &high, sizeof high);
    int32_t fits = 0;
    for (uint32_t w = 0; w < words; ++w) fits += std::popcount(mask[w]);
    return fits;
  }
  // Word by word, each in a register.
  for (uint32_t k = 0; k < list.probes; ++k) s.rows[k] = probe_row(s, list, k, read);
  int32_t fits = 0;
  for (uint32_t w = 0; w < words; ++w) {
    uint64_t word = ~uint64_t{0};
    for (uint32_t k = 0; k < list.probes; ++k) word &= s.rows[k][w];
    if (w < KEPT_MASK_WORDS) mask[w] = word;
    fits += std::popcount(word);
  }
  return fits;
}

// Word w of fit_mask's mask, made again.
[[gnu::noinline]] uint64_t mask_word(const Counter& s, const MaskedList& list, Cells occupied,
                                     uint32_t w) {
  const ProbeWords read = probe_words(s, occupied);
  uint64_t word = ~uint64_t{0};
  for (uint32_t k = 0; k < list.probes; ++k) word &= probe_row(s, list, k, read)[w];
  return word;
}

template <CpuForm FORM>
[[gnu::noinline]] void count_next(Counter& s, Cells occupied, int32_t depth);

// Whether the empty cells are one region.
bool is_one_region(const PuzzleTables& t, Cells occupied) {
  const Cells empty = ~occupied;
  Cells region = empty & (~empty + 1);
  for (;;) {
    const Cells grown = (region | neighbour_cells(t, region)) & empty;
    if (grown == region) return region == empty;
    region = grown;
  }
}

// The face neighbours of a set of cell bits, as neighbour_cells, with the shifts of the box layout
// in line.
[[gnu::always_inline]] inline Cells near(const PuzzleTables& t, Cells set) {
  if (!t.box_layout) return neighbour_cells(t, set);
  const Cells along_z = t.flat ? 0 : (set >> t.step_z) | (set << t.step_z);
  return (((set >> 1) & t.not_last_x) | ((set << 1) & t.not_first_x) |
          ((set >> t.step_y) & t.not_last_y) | ((set << t.step_y) & t.not_first_y) | along_z) &
         ~t.wall;
}

// Whether the empty cells of a placement's ring are joined along it: at most one of them is
// followed on the walk by a cell that is not empty. Every run of empty cells along the closed walk
// ends at such a cell, so then all runs share it (and with none, the whole walk is empty).
[[gnu::always_inline]] inline bool ring_joined(const PuzzleTables& t, const PlacementRing& ring,
                                               Cells empty) {
  const Cells ends = empty & ((ring.onward[0] & ~(empty >> 1)) | (ring.onward[1] & ~(empty << 1)) |
                              (ring.onward[2] & ~(empty >> t.step_y)) |
                              (ring.onward[3] & ~(empty << t.step_y)) | ring.ends);
  return (ends & (ends - 1)) == 0;
}

// The region cuts of a child: false when placing `cells` at the node leaves empty cells that can
// never be filled. Every region of the node's empty cells passed them, so only the one the piece
// lies in can fail, and each part it falls into touches the piece. So the parts are grown from
// the empty neighbours of the piece, each until it stops growing (a whole part, which must be
// fillable) or joins all the neighbours not yet in a part: that last part is the rest of the
// region, whose size a set of the pieces makes up when all pieces have one size (the region's
// size and the piece's are multiples of it) and, where the region was all of the empty cells,
// when what the other parts leave of them is fillable. The neighbours are most often joined
// within a few steps of the piece, where a flood fill of all the empty cells crosses the board.
// In flat boxes two tests of the cells next to the piece come first and decide most children
// without growing: a neighbour cut off alone fails the child, and neighbours that the piece's
// ring joins are one part, the rest of the region. Whichever part is grown first, the child passes
// or fails alike (the sizes of all parts but one decide that of the last). `left` is the number of
// empty cells of the child. Sets whether they are one region. `next_to` holds the face neighbours
// of `cells`, and no cell of them; `ring` is their ring (null where the tables have none).
[[gnu::always_inline]] inline bool can_fill_after(const Counter& s, Cells occupied, Cells cells,
                                                  Cells next_to, const PlacementRing* ring,
                                                  int32_t left, bool one_region,
                                                  bool& child_one_region) {
  const PuzzleTables& t = s.t;
  child_one_region = false;
  if (!s.local_cuts) return regions_can_fill(t, occupied | cells);
  const Cells empty = ~(occupied | cells);
  Cells todo = next_to & empty;
  if (todo == 0) return one_region || regions_can_fill(t, occupied | cells);
  // An empty neighbour with no empty neighbour of its own is a region of one cell, which no piece
  // fills (the pieces have two cubes or more): in flat boxes the most common cut, found without
  // growing. (In thicker boxes the six shifts of every cut cost as much as the growth they save.)
  if (t.flat && t.box_layout && (todo & ~near(t, empty)) != 0) return false;
  // Neighbours joined along the ring are all in one part: none is grown.
  if (ring != nullptr && ring_joined(t, *ring, empty)) todo = 0;
  bool split = false;
  // What the parts leave of the empty cells, where its size says anything.
  const bool sized = one_region && !s.one_size;
  int32_t rest = left;
  while (todo != 0) {
    Cells region = todo & (~todo + 1);
    Cells grown = region;
    for (;;) {
      grown = (region | near(t, region)) & empty;
      if ((todo & ~grown) == 0 || grown == region) break;
      region = grown;
    }
    if ((todo & ~grown) == 0) break;
    const int32_t size = std::popcount(grown);
    if (!t.fillable[static_cast<std::size_t>(size)]) return false;
    rest -= size;
    todo &= ~grown;
    split = true;
  }
  child_one_region = one_region && !split;
  if (sized) return t.fillable[static_cast<std::size_t>(rest)];
  return one_region || s.one_size || regions_can_fill(t, occupied | cells);
}

// Whether a child of the node at `depth` meets the region cuts. Not once three pieces or fewer
// are left in it: their count is as cheap as the cut, and exact. In flat boxes the cut pays with
// three left too, since the lone-neighbour test ends most of the children it fails before they
// weigh a single list (6x10x1: 0.93 times the time); with two left it gains nothing more.
[[gnu::always_inline]] inline bool cut_child(const PuzzleTables& t, int32_t depth) {
  const int32_t left_in_child = t.piece_count - depth - 1;
  return left_in_child > (t.flat ? 2 : 3);
}

// Places the piece and counts below it, when the child's regions can be filled.
template <CpuForm FORM>
[[gnu::always_inline]] inline void count_with(Counter& s, Cells occupied, int32_t depth,
                                              int32_t kind, Cells cells, Cells next_to,
                                              const PlacementRing* ring) {
  bool child_one_region = false;
  const int32_t left = s.empty_cells[depth] - s.t.kind_size[static_cast<std::size_t>(kind)];
  if (cut_child(s.t, depth) && !can_fill_after(s, occupied, cells, next_to, ring, left,
                                               s.one_region[depth], child_one_region))
    return;
  take(s, kind);
  s.filled[depth] = {kind, cells};
  s.one_region[depth + 1] = child_one_region;
  s.empty_cells[depth + 1] = left;
  count_next<FORM>(s, occupied | cells, depth + 1);
  give_back(s, kind);
}

// Whether `cells` are a searched placement of kind k.
[[gnu::always_inline]] inline bool is_placement(const PuzzleTables& t, int32_t kind, Cells cells) {
  const int32_t piece = t.kind_first[static_cast<std::size_t>(kind)];
  const int32_t cell = std::countr_zero(cells);
  for (const PuzzleFit* f = t.fits_begin(cell, piece); f != t.fits_end(cell, piece); ++f)
    if (f->cells == cells) return true;
  return false;
}

// The fillings of the last two pieces, kinds a and b (the same kind when both pieces are of
// one): the piece on the first empty cell has its first cube there, one of the first cell's
// list that fits, and the other piece is what it leaves. No region cut pays here: the test of
// what is left is exact, and as cheap.
[[gnu::always_inline]] inline void count_last_two(Counter& s, Cells empty, int32_t depth, int32_t a,
                                                  int32_t b) {
  const PuzzleTables& t = s.t;
  const MaskedList& list = t.anchor_lists[static_cast<std::size_t>(std::countr_zero(empty))];
  uint64_t mask[KEPT_MASK_WORDS];
  fit_mask(s, list, ~empty, mask);
  const FilledPiece* listed = t.listed.data() + list.first;
  for (uint32_t w = 0; w < list.words(); ++w)
    for (uint64_t bits = w < KEPT_MASK_WORDS ? mask[w] : mask_word(s, list, ~empty, w); bits != 0;
         bits &= bits - 1) {
      const FilledPiece& f = listed[w * 64 + static_cast<uint32_t>(std::countr_zero(bits))];
      const int32_t other = f.kind == a ? b : a;
      const Cells rest = empty & ~f.cells;
      if (!is_placement(t, other, rest)) continue;
      s.filled[depth] = f;
      s.filled[depth + 1] = {other, rest};
      count_found(s);
    }
}

// The list a node branches on and how many of its placements fit (0: the node has no child):
// the mask of those that fit of a masked list (`pocket` -1), or a pocket list, row `pocket`.
struct Branch {
  const MaskedList* list;
  uint64_t* mask;
  int32_t fits;
  int32_t pocket;
};

// The empty cells with exactly one empty face neighbour (box layout only; none otherwise).
[[gnu::always_inline]] inline Cells dead_end_cells(const PuzzleTables& t, Cells empty) {
  if (!t.box_layout) return 0;
  const Cells directions[6] = {
      (empty >> 1) & t.not_last_x,        (empty << 1) & t.not_first_x,
      (empty >> t.step_y) & t.not_last_y, (empty << t.step_y) & t.not_first_y,
      t.flat ? 0 : empty >> t.step_z,     t.flat ? 0 : empty << t.step_z};
  Cells ones = 0;
  Cells twos = 0;
  for (const Cells d : directions) {
    twos |= ones & d;
    ones |= d;
  }
  return empty & ones & ~twos;
}

// The first empty cell, unless a cell with one empty neighbour has as few fits or fewer: such
// a cell must be covered together with that neighbour, so it often has very few. The first
// cell's list is read first: it is in the cache more often, and a node it leaves no fit has no
// child, whichever cell it branched on. For the shapes without pocket lists.
[[gnu::always_inline]] inline Branch choose_dead_end(Counter& s, Cells occupied,
                                                     uint64_t (&masks)[2][KEPT_MASK_WORDS]) {
  const PuzzleTables& t = s.t;
  const Cells empty = ~occupied;
  const int32_t first = std::countr_zero(empty);
  Branch best{&t.anchor_lists[static_cast<std::size_t>(first)], masks[0], 0, -1};
  uint64_t* other_mask = masks[1];
  best.fits = fit_mask(s, *best.list, occupied, best.mask);
  if (best.fits == 0) return best;
  bool best_is_first = true;
  Cells candidates = dead_end_cells(t, empty) & ~(Cells{1} << first);
  for (int32_t n = 0; n < DEAD_END_CANDIDATES && candidates != 0 && FIRST_ONLY_FITS < best.fits;
       ++n) {
    const int32_t cell = std::countr_zero(candidates);
    candidates &= candidates - 1;
    const int32_t neighbour = std::countr_zero(near(t, Cells{1} << cell) & empty);
    const MaskedList& list =
        t.pair_lists[static_cast<std::size_t>(cell) * 64 + static_cast<std::size_t>(neighbour)];
    const int32_t fits = fit_mask(s, list, occupied, other_mask);
    if (fits < best.fits || (best_is_first && fits == best.fits)) {
      best.list = &list;
      best.fits = fits;
      best_is_first = false;
      std::swap(best.mask, other_mask);
    }
  }
  return best;
}

// The empty cells with at most two empty face neighbours, those with at most one of them, and
// for each pocket direction the empty cells whose neighbour that way is empty (box layout).
struct Pockets {
  Cells cells;
  Cells dead_ends;
  Cells open[POCKET_DIRECTIONS];
};

[[gnu::always_inline]] inline Pockets find_pockets(const PuzzleTables& t, Cells empty) {
  Pockets p{};
  p.open[0] = (empty >> 1) & t.not_last_x;
  p.open[1] = (empty << 1) & t.not_first_x;
  p.open[2] = (empty >> t.step_y) & t.not_last_y;
  p.open[3] = (empty << t.step_y) & t.not_first_y;
  p.open[4] = t.flat ? 0 : empty >> t.step_z;
  p.open[5] = t.flat ? 0 : empty << t.step_z;
  Cells ones = 0;
  Cells twos = 0;
  Cells threes = 0;
  for (const Cells d : p.open) {
    threes |= twos & d;
    twos |= ones & d;
    ones |= d;
  }
  p.cells = empty & ~threes;
  p.dead_ends = empty & ~twos;
  return p;
}

// The pocket list row of a cell of Pockets::cells: its empty neighbours' directions.
[[gnu::always_inline]] inline int32_t pocket_row(const Pockets& p, int32_t cell) {
  uint32_t directions = 0;
  for (int32_t i = 0; i < POCKET_DIRECTIONS; ++i)
    directions |= static_cast<uint32_t>(p.open[i] >> cell & 1) << i;
  return cell * POCKET_SETS + POCKET_SET_OF[directions];
}

#if defined(__x86_64__)
// The sign bits of the lanes, as bits. Not always_inline: the compiler inlines it where its
// caller is inlined into the recursion of a form with AVX2, the only forms that call it.
static_assert(POCKET_LANES == 4);
[[gnu::target("avx2")]] inline uint32_t lane_signs(const Lanes& lanes) {
  return static_cast<uint32_t>(_mm256_movemask_pd(reinterpret_cast<__m256d>(lanes)));
}
#endif

// Bit i for placement at + i of the pocket lists (i < POCKET_LANES) where it fits the occupancy
// and is of a kind left.
template <CpuForm FORM>
[[gnu::always_inline]] inline uint32_t fitting_lanes(const PuzzleTables& t, uint32_t at,
                                                     Cells occupied, Cells used) {
  Lanes cells;
  Lanes kinds;
  std::memcpy(&cells, t.pocket_cells.data() + at, sizeof cells);
  std::memcpy(&kinds, t.pocket_kinds.data() + at, sizeof kinds);
  const auto fit = reinterpret_cast<Lanes>(((cells & occupied) | (kinds & used)) == 0);
#if defined(__x86_64__)
  if constexpr (FORM != CpuForm::baseline) return lane_signs(fit);
#endif
  return static_cast<uint32_t>((fit[0] & 1) | (fit[1] & 2) | (fit[2] & 4) | (fit[3] & 8));
}

// How many placements of the pocket list fit the occupancy and are of a kind left, counted up to
// `most` or a few more (at least `most` when they are as many).
template <CpuForm FORM>
[[gnu::always_inline]] inline int32_t pocket_fits(const Counter& s, int32_t row, Cells occupied,
                                                  int32_t most) {
  const PuzzleTables& t = s.t;
  const auto r = static_cast<std::size_t>(row);
  const uint32_t end = t.pocket_first[r + 1];
  const Cells used = ~s.free_kinds;
  int32_t fits = 0;
  for (uint32_t at = t.pocket_first[r]; at < end && fits < most; at += POCKET_LANES)
    fits += std::popcount(fitting_lanes<FORM>(t, at, occupied, used));
  return fits;
}

// Of the first empty cell and the cells with at most two empty neighbours, the one with the
// fewest fits (ties: the first cell, then the dead ends, then the others, each in scan order),
// stopping at one with one fit or none (but see below). Such a cell can be covered only by a
// placement of its pocket list, so its count is exact, and cheap: a few placements at a time, up to
// the best count so far. Weighing the dead ends first pays, since they have the fewest fits most
// often, so that the best count falls early and most of the other lists stop after a lane block or
// two. The cells with two empty neighbours are weighed only while the best is more than
// POCKET_PAIR_FITS: below that, reading their many lists costs more than the few nodes it saves
// (with 3, cube13: 26.8 M nodes against 25.8 M weighing them all, 405 M lane blocks read against
// 497 M, about 5 % less time; 5 took 0.95 times the time of 3 there, 0.91 in cube12, 0.98 in
// 3x4x5). The first cell's list is read first: it is in the cache more often, and a node it leaves
// no fit has no child, whichever cell it branched on.
template <CpuForm FORM>
[[gnu::always_inline]] inline Branch choose_pocket(Counter& s, Cells occupied, uint64_t* mask) {
  const PuzzleTables& t = s.t;
  const Cells empty = ~occupied;
  const int32_t first = std::countr_zero(empty);
  Branch best{&t.anchor_lists[static_cast<std::size_t>(first)], mask, 0, -1};
  best.fits = fit_mask(s, *best.list, occupied, mask);
  if (best.fits <= POCKET_FIRST_ONLY_FITS) return best;
  const Pockets p = find_pockets(t, empty);
  const Cells others = ~(Cells{1} << first);
  for (Cells cells = p.dead_ends & others; cells != 0; cells &= cells - 1) {
    const int32_t row = pocket_row(p, std::countr_zero(cells));
    const int32_t fits = pocket_fits<FORM>(s, row, occupied, best.fits);
    if (fits >= best.fits) continue;
    best = {nullptr, nullptr, fits, row};
    if (fits <= 1) return best;
  }
  for (Cells cells = p.cells & ~p.dead_ends & others; cells != 0 && best.fits > POCKET_PAIR_FITS;
       cells &= cells - 1) {
    const int32_t row = pocket_row(p, std::countr_zero(cells));
    const int32_t fits = pocket_fits<FORM>(s, row, occupied, best.fits);
    if (fits < best.fits) best = {nullptr, nullptr, fits, row};
  }
  return best;
}

// The list the node branches on; `masks` hold the masks of masked lists.
template <CpuForm FORM>
[[gnu::always_inline]] inline Branch choose_branch(Counter& s, Cells occupied,
                                                   uint64_t (&masks)[2][KEPT_MASK_WORDS]) {
  if (s.t.pocket_first.empty()) return choose_dead_end(s, occupied, masks);
  return choose_pocket<FORM>(s, occupied, masks[0]);
}

// Calls visit(kind, cells, near, ring) for each placement of the branch that fits, `near` the
// face neighbours of `cells` (and perhaps wall bits), no cell of them, and `ring` its ring (null
// where the tables have none). A visit gives back what it takes, so every placement that fits
// before the first one fits at each.
template <CpuForm FORM, typename Visit>
[[gnu::always_inline]] inline void for_each_branch_fit(const Counter& s, const Branch& branch,
                                                       Cells occupied, Visit visit) {
  const PuzzleTables& t = s.t;
  if (branch.fits == 0) return;
  if (branch.pocket < 0) {
    const MaskedList& list = *branch.list;
    const FilledPiece* listed = t.listed.data() + list.first;
    const Cells* listed_near = t.listed_near.data() + list.first;
    const PlacementRing* rings =
        t.listed_ring.empty() ? nullptr : t.listed_ring.data() + list.first;
    for (uint32_t w = 0; w < list.words(); ++w)
      for (uint64_t bits = w < KEPT_MASK_WORDS ? branch.mask[w] : mask_word(s, list, occupied, w);
           bits != 0; bits &= bits - 1) {
        const uint32_t j = w * 64 + static_cast<uint32_t>(std::countr_zero(bits));
        visit(listed[j].kind, listed[j].cells, listed_near[j],
              rings == nullptr ? nullptr : rings + j);
      }
    return;
  }
  // The fits of 64 placements at a time as bits, so that the loop over them branches on nothing
  // else.
  const auto r = static_cast<std::size_t>(branch.pocket);
  const uint32_t end = t.pocket_first[r + 1];
  const Cells used = ~s.free_kinds;
  for (uint32_t at = t.pocket_first[r]; at < end; at += 64) {
    uint64_t bits = 0;
    for (uint32_t j = 0; j < 64 && at + j < end; j += POCKET_LANES)
      bits |= uint64_t{fitting_lanes<FORM>(t, at + j, occupied, used)} << j;
    for (; bits != 0; bits &= bits - 1) {
      const uint32_t j = at + static_cast<uint32_t>(std::countr_zero(bits));
      const Cells cells = t.pocket_cells[j];
      visit(std::countr_zero(t.pocket_kinds[j]), cells, near(t, cells) & ~cells, nullptr);
    }
  }
}

// The memo's slot of the node's state.
[[gnu::always_inline]] inline PuzzleCountMemo::Slot* memo_slot(const Counter& s, Cells occupied) {
  const Cells key = occupied ^ (s.free_kinds * 0xc2b2ae3d27d4eb4fU);
  return s.memo + ((key * 0x9e3779b97f4a7c15U) >> s.memo_shift);
}

// On entry filled[0, depth) are placed, covering `occupied` but for the wall, and the free kinds
// and their remaining counts say what is left; both are as they were on return.
template <CpuForm FORM>
[[gnu::always_inline]] inline void count_branches(Counter& s, Cells occupied, int32_t depth) {
  const PuzzleTables& t = s.t;
  const Cells empty = ~occupied;
  if (depth == t.piece_count) {  // only for a path that fills the shape
    count_found(s);
    return;
  }
  // (Not while splitting there: the last piece's level records the parts.)
  if (depth + 2 == t.piece_count && s.split_depth < 0) {
    const int32_t a = std::countr_zero(s.free_kinds);
    const Cells others = s.free_kinds & ~piece_bit(a);
    count_last_two(s, empty, depth, a, others == 0 ? a : std::countr_zero(others));
    return;
  }
  if (depth + 1 == t.piece_count) {  // only for a puzzle of one piece, or a part split there
    const int32_t k = std::countr_zero(s.free_kinds);
    if (is_placement(t, k, empty)) {
      s.filled[depth] = {k, empty};
      count_found(s);
    }
    return;
  }
  PuzzleCountMemo::Slot* slot = nullptr;
  if (s.memo != nullptr && t.piece_count - depth == MEMO_PIECES_LEFT) {
    slot = memo_slot(s, occupied);
    if (slot->occupied == occupied && slot->kinds == s.free_kinds) {
      s.count += slot->count;
      return;
    }
  }
  const SolutionCount before = s.count;
  uint64_t masks[2][KEPT_MASK_WORDS];
  const Branch branch = choose_branch<FORM>(s, occupied, masks);
  for_each_branch_fit<FORM>(
      s, branch, occupied,
      [&s, occupied, depth](int32_t kind, Cells cells, Cells next_to, const PlacementRing* ring) {
        count_with<FORM>(s, occupied, depth, kind, cells, next_to, ring);
      });
  if (slot != nullptr && s.count - before <= UINT32_MAX)
    *slot = {occupied, static_cast<uint32_t>(s.free_kinds),
             static_cast<uint32_t>(s.count - before)};
}

// Adds the classes below the node to the count.
template <CpuForm FORM>
[[gnu::always_inline]] inline void count_next_body(Counter& s, Cells occupied, int32_t depth) {
  if (depth == s.split_depth) {
    record_part(s, depth);
    return;
  }
  if (depth < s.stop_depth && stop_requested()) return;
  count_branches<FORM>(s, occupied, depth);
}

// The recursion, a function per form, so that each form's can be compiled for its instructions
// (the counts of bits above all).
template <CpuForm FORM>
void count_next(Counter& s, Cells occupied, int32_t depth) {
  count_next_body<FORM>(s, occupied, depth);
}

#if defined(__x86_64__)
template <>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] void count_next<CpuForm::avx2>(Counter& s, Cells occupied,
                                                                       int32_t depth) {
  count_next_body<CpuForm::avx2>(s, occupied, depth);
}
#endif

// The lead of a count below `start` (start_depth pieces placed): P, if it is still free, in
// every searched placement, then the constrained kinds still free one after another, each root
// branch reported to `visit(occupied, depth)` with the path in `filled`.
template <typename Visit>
void for_each_lead(Counter& s, Cells start, int32_t start_depth, Visit visit) {
  const PuzzleTables& t = s.t;
  // Every searched placement of a singleton kind that is still free, then `next`.
  const auto place_kind = [&s, &t](int32_t k, Cells occupied, int32_t depth, const auto& next) {
    if (k < 0 || s.remaining[k] == 0) {
      next(occupied, depth);
      return;
    }
    const int32_t piece = t.kind_first[static_cast<std::size_t>(k)];
    for (int32_t bit = 0; bit < 64; ++bit)
      for (const PuzzleFit* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f) {
        const Cells cells = f->cells;
        if ((cells & occupied) != 0 || !regions_can_fill(t, occupied | cells)) continue;
        take(s, k);
        s.filled[depth] = {k, cells};
        next(occupied | cells, depth + 1);
        give_back(s, k);
      }
  };
  const int32_t chosen_kind = t.chosen < 0 ? -1 : t.kind_of[static_cast<std::size_t>(t.chosen)];
  // P, then the constrained kinds one after another, each level calling the next.
  const auto level = [&](const auto& self, std::size_t j, Cells at, int32_t d) -> void {
    if (j > t.constrained.size()) {
      visit(at, d);
      return;
    }
    const int32_t k = j == 0 ? chosen_kind : t.constrained[j - 1];
    place_kind(k, at, d, [&](Cells after, int32_t deeper) { self(self, j + 1, after, deeper); });
  };
  level(level, 0, start, start_depth);
}

// The root of a count: the first piece's placements on the first cell (for first_piece >= 0),
// then the lead, each root branch reported to `visit(occupied, depth)` with the path in `filled`.
template <typename Visit>
void for_each_root(Counter& s, int32_t first_piece, Visit visit) {
  const PuzzleTables& t = s.t;
  // Every node of the count below passed the region cuts (see can_fill_after), the bare shape too.
  if (!regions_can_fill(t, t.wall)) return;
  if (first_piece < 0) {
    for_each_lead(s, t.wall, 0, visit);
    return;
  }
  if (first_piece >= t.piece_count || t.lower_of_kind[static_cast<std::size_t>(first_piece)] != 0)
    return;
  const int32_t k = t.kind_of[static_cast<std::size_t>(first_piece)];
  const int32_t cell = std::countr_one(t.wall);
  for (const PuzzleFit* f = t.fits_begin(cell, first_piece); f != t.fits_end(cell, first_piece);
       ++f) {
    if (t.piece_count > 1 && !regions_can_fill(t, t.wall | f->cells)) continue;
    take(s, k);
    s.filled[0] = {k, f->cells};
    for_each_lead(s, t.wall | f->cells, 1, visit);
    give_back(s, k);
  }
}

// count_next at a node that no count_with led to.
void count_from(Counter& s, Cells occupied, int32_t depth) {
  s.one_region[depth] = is_one_region(s.t, occupied);
  s.empty_cells[depth] = std::popcount(~occupied);
  if (s.form == CpuForm::avx2)
    count_next<CpuForm::avx2>(s, occupied, depth);
  else
    count_next<CpuForm::baseline>(s, occupied, depth);
}

Counter make_counter(const PuzzleTables& t) {
  Counter s{t};
  for (int32_t k = 0; k < t.kind_total; ++k) {
    s.remaining[k] = t.kind_count[static_cast<std::size_t>(k)];
    s.free_kinds |= piece_bit(k);
  }
  s.local_cuts = t.cut_isolated;
  s.form = chosen_cpu_form();
  s.one_size = std::all_of(t.kind_size.begin(), t.kind_size.end(),
                           [&t](int32_t size) { return size == t.kind_size[0]; });
  return s;
}

// Puts the pieces of a path on the board as placed: returns the occupancy.
Cells place_path(Counter& s, const FilledPiece* path, int32_t depth) {
  Cells occupied = s.t.wall;
  for (int32_t d = 0; d < depth; ++d) {
    take(s, path[d].kind);
    s.filled[d] = path[d];
    occupied |= path[d].cells;
  }
  return occupied;
}

// Counts below a node that no count_with led to: a full board is one filling.
void search_below(Counter& s, Cells occupied, int32_t depth) {
  if (occupied == PuzzleTables::FULL_BOARD)
    count_found(s);
  else
    count_from(s, occupied, depth);
}

}  // namespace

void list_puzzle_solutions(const PuzzleTables& tables, int32_t first_piece,
                           PuzzleSolutionCallback callback, void* context) {
  Lister s{tables, callback, context, {}, {}};
  const Cells first = first_piece < 0                    ? ~Cells{0}
                      : first_piece < tables.piece_count ? piece_bit(first_piece)
                                                         : 0;
  list_next(s, tables.wall, all_pieces(tables.piece_count), first, 0);
}

SolutionCount count_puzzle_solutions(const PuzzleTables& tables, int32_t first_piece) {
  Counter s = make_counter(tables);
  for_each_root(s, first_piece,
                [&s](Cells occupied, int32_t depth) { search_below(s, occupied, depth); });
  return s.count;
}

namespace {

// Records every part `extra` levels of count_next below the roots (none deeper than the last
// piece's level, where count_next would count instead of branching), in search order.
void split_count(Counter& s, int32_t extra) {
  const int32_t last = s.t.piece_count - 1;
  for_each_root(s, -1, [&s, extra, last](Cells occupied, int32_t depth) {
    if (extra == 0 || occupied == PuzzleTables::FULL_BOARD) {
      record_part(s, depth);
      return;
    }
    s.split_depth = std::min(depth + extra, last);
    count_from(s, occupied, depth);
  });
}

}  // namespace

PuzzleCountParts split_puzzle_count(const PuzzleTables& tables, std::size_t enough,
                                    std::size_t most) {
  // The shallowest split with `enough` parts, or the deepest with no more than `most`; one level
  // multiplies the parts by the fits of a cell, a few dozen at most.
  int32_t chosen = 0;
  for (int32_t extra = 0; extra <= MAX_SPLIT_LEVELS; ++extra) {
    Counter s = make_counter(tables);
    split_count(s, extra);
    if (extra > 0 && s.parts_met > most) break;
    chosen = extra;
    if (s.parts_met >= enough) break;
  }
  PuzzleCountParts parts;
  Counter s = make_counter(tables);
  s.parts = &parts;
  split_count(s, chosen);
  return parts;
}

PuzzleCountMemo make_count_memo(const PuzzleTables& tables) {
  PuzzleCountMemo memo;
  const bool singles = std::all_of(tables.kind_count.begin(), tables.kind_count.end(),
                                   [](int32_t count) { return count == 1; });
  if (!tables.needs_test && singles && tables.kind_total <= 32 && tables.pocket_first.empty() &&
      tables.piece_count > MEMO_PIECES_LEFT)
    memo.slots.assign(std::size_t{1} << MEMO_SLOT_BITS, {0, 0, 0});
  return memo;
}

SolutionCount count_puzzle_part(const PuzzleTables& tables, const PuzzleCountParts& parts,
                                std::size_t part, PuzzleCountMemo* memo) {
  Counter s = make_counter(tables);
  if (memo != nullptr && !memo->slots.empty()) {
    s.memo = memo->slots.data();
    s.memo_shift = 64 - MEMO_SLOT_BITS;
  }
  const std::size_t begin = part == 0 ? 0 : parts.ends[part - 1];
  const auto depth = static_cast<int32_t>(parts.ends[part] - begin);
  search_below(s, place_path(s, parts.paths.data() + begin, depth), depth);
  return s.count;
}

SolutionCount find_puzzle_fillings(const PuzzleTables& tables, const FilledPiece* path,
                                   int32_t depth, PuzzleFillingSink sink, void* context) {
  Counter s = make_counter(tables);
  s.sink = sink;
  s.sink_context = context;
  // The lead first, as the count places it: below a short path that is what keeps the search
  // as narrow as the count's. The stop request is looked at in the first levels below the lead,
  // wherever they lie, as a count looks at it below its roots.
  for_each_lead(s, place_path(s, path, depth), depth, [&s](Cells occupied, int32_t d) {
    s.stop_depth = d + STOP_CHECK_DEPTH;
    if (!stop_requested()) search_below(s, occupied, d);
  });
  return s.count;
}

std::vector<int32_t> first_cell_pieces(const PuzzleTables& tables) {
  std::vector<int32_t> pieces;
  const int32_t cell = std::countr_one(tables.wall);
  for (int32_t p = 0; p < tables.piece_count; ++p)
    if (tables.lower_of_kind[static_cast<std::size_t>(p)] == 0 &&
        tables.fits_begin(cell, p) != tables.fits_end(cell, p))
      pieces.push_back(p);
  return pieces;
}

namespace {

// The top levels of the count's tree are counted down to the first level with FRONTIER_NODES
// nodes; counting stops at FRONTIER_CAP nodes on a level, which bounds the cost.
constexpr std::size_t FRONTIER_NODES = 16384;
constexpr std::size_t FRONTIER_CAP = 8 * FRONTIER_NODES;

// Appends the children that the count searches below a node of count_branches at `depth` (the
// fits of its branch that count_with keeps) to `children`, and to `regions` whether each one's
// empty cells are one region, as count_with sets it.
void branch_children(Counter& s, Cells occupied, int32_t depth, std::vector<FilledPiece>& children,
                     std::vector<bool>& regions) {
  const PuzzleTables& t = s.t;
  const auto d = static_cast<std::size_t>(depth);
  uint64_t masks[2][KEPT_MASK_WORDS];
  const Branch branch = choose_branch<CpuForm::baseline>(s, occupied, masks);
  for_each_branch_fit<CpuForm::baseline>(
      s, branch, occupied,
      [&](int32_t kind, Cells cells, Cells next_to, const PlacementRing* ring) {
        bool one_region = false;
        const int32_t left = s.empty_cells[d] - t.kind_size[static_cast<std::size_t>(kind)];
        if (cut_child(t, depth) &&
            !can_fill_after(s, occupied, cells, next_to, ring, left, s.one_region[d], one_region))
          return;
        children.push_back({kind, cells});
        regions.push_back(one_region);
      });
}

// The nodes on the top levels of the tree of count_puzzle_solutions(tables, -1) with
// `constrained` for the tables' constrained kinds, exactly, with the children that count
// searches: the lead's placements that pass the region cuts, then the fits that count_with
// keeps. A level holds the nodes with as many pieces placed.
class TopLevels {
 public:
  TopLevels(const PuzzleTables& t, const std::vector<int32_t>& constrained)
      : t_(t),
        s_(make_counter(t)),
        children_(static_cast<std::size_t>(t.piece_count) + 1),
        child_regions_(static_cast<std::size_t>(t.piece_count) + 1) {
    if (t.chosen >= 0) lead_.push_back(t.kind_of[static_cast<std::size_t>(t.chosen)]);
    lead_.insert(lead_.end(), constrained.begin(), constrained.end());
    s_.one_region[0] = is_one_region(t, t.wall);
    s_.empty_cells[0] = std::popcount(~t.wall);
  }

  // The nodes on `level`, or FRONTIER_CAP where they are more.
  std::size_t nodes(int32_t level) {
    if (!regions_can_fill(t_, t_.wall)) return 0;
    return nodes_at(t_.wall, 0, level);
  }

 private:
  std::size_t nodes_at(Cells occupied, int32_t depth, int32_t level) {
    if (depth == level) return 1;
    const std::size_t n = find_children(occupied, depth);
    std::size_t below = 0;
    for (std::size_t c = 0; c < n && below < FRONTIER_CAP; ++c) {
      const FilledPiece child = children_[static_cast<std::size_t>(depth)][c];
      enter(depth, child, child_regions_[static_cast<std::size_t>(depth)][c]);
      below += nodes_at(occupied | child.cells, depth + 1, level);
      give_back(s_, child.kind);
    }
    return std::min(below, FRONTIER_CAP);
  }

  // Places a child of the node at `depth`, with the region flags that count_from sets below the
  // lead and count_with (`one_region`) further down.
  void enter(int32_t depth, const FilledPiece& child, bool one_region) {
    const auto d = static_cast<std::size_t>(depth);
    take(s_, child.kind);
    s_.filled[d] = child;
    if (d + 1 < lead_.size()) return;
    if (d + 1 == lead_.size()) {
      Cells occupied = t_.wall;
      for (std::size_t e = 0; e <= d; ++e) occupied |= s_.filled[e].cells;
      s_.one_region[d + 1] = is_one_region(t_, occupied);
      s_.empty_cells[d + 1] = std::popcount(~occupied);
    } else {
      s_.one_region[d + 1] = one_region;
      s_.empty_cells[d + 1] =
          s_.empty_cells[d] - t_.kind_size[static_cast<std::size_t>(child.kind)];
    }
  }

  // The children the count searches below the node, into children_[depth] and
  // child_regions_[depth]; none below the level that counts the last two pieces.
  std::size_t find_children(Cells occupied, int32_t depth) {
    const auto d = static_cast<std::size_t>(depth);
    std::vector<FilledPiece>& children = children_[d];
    std::vector<bool>& regions = child_regions_[d];
    children.clear();
    regions.clear();
    if (d < lead_.size()) {
      const int32_t k = lead_[d];
      const int32_t piece = t_.kind_first[static_cast<std::size_t>(k)];
      for (int32_t bit = 0; bit < 64; ++bit)
        for (const PuzzleFit* f = t_.fits_begin(bit, piece); f != t_.fits_end(bit, piece); ++f)
          if ((f->cells & occupied) == 0 && regions_can_fill(t_, occupied | f->cells)) {
            children.push_back({k, f->cells});
            regions.push_back(false);
          }
      return children.size();
    }
    if (depth + 2 >= t_.piece_count) return 0;
    branch_children(s_, occupied, depth, children, regions);
    return children.size();
  }

  const PuzzleTables& t_;
  Counter s_;
  std::vector<int32_t> lead_;  // the kinds of the lead: P's, then the constrained ones
  // By depth: the children of the node on the path there, and for those of count_with whether
  // their empty cells are one region.
  std::vector<std::vector<FilledPiece>> children_;
  std::vector<std::vector<bool>> child_regions_;
};

// The counting tables with, of the pieces that may serve as P (counting_candidates), the one
// whose tree is the narrowest on the first level where that of the tables' own P has
// FRONTIER_NODES nodes; the own P on a tie, and where that level is
// deeper than CANDIDATE_LEVELS: a tree so narrow near its top is small, and weighing the others
// would cost more than it could save (2x5x6, whose first level that wide is the fifth, was counted
// in 1.2 times the time with them weighed). The orbits alone do not tell: in the 12-piece cube the
// pentacube of the fewest orbits (8) has 78486 nodes on level 4 and a count 2.4 times as long as
// the hexacube of 12 orbits with 61270.
constexpr int32_t CANDIDATE_LEVELS = 4;

std::unique_ptr<PuzzleTables> narrowest_tables(const Puzzle& puzzle,
                                               std::unique_ptr<PuzzleTables> own) {
  const std::vector<int32_t> candidates = counting_candidates(*own);
  if (candidates.size() < 2) return own;
  int32_t level = 1;
  std::size_t fewest = 0;
  {
    TopLevels tree(*own, {});
    for (; level <= CANDIDATE_LEVELS && level < own->piece_count; ++level) {
      fewest = tree.nodes(level);
      if (fewest >= FRONTIER_NODES) break;
    }
  }
  if (fewest < FRONTIER_NODES) return own;
  std::unique_ptr<PuzzleTables> best = std::move(own);
  for (std::size_t c = 1; c < candidates.size(); ++c) {
    std::unique_ptr<PuzzleTables> t =
        build_puzzle_tables(puzzle, TablesFor::counting, candidates[c]);
    const std::size_t nodes = TopLevels(*t, {}).nodes(level);
    if (nodes < fewest) {
      fewest = nodes;
      best = std::move(t);
    }
  }
  return best;
}

// The lead: the kind, alone of its kind and not P's, that random descents of the count's tree
// (LEAD_DESCENTS of them, a random child at every node, from a fixed seed so that a puzzle always
// gets the same tables) most often meet with no placement left in the empty cells, where it is met
// so in at least LEAD_MEETINGS descents and in LEAD_SHARE percent of all such meetings. Such a
// kind ends the branches that leave it late; placed right after P, in all its placements, it makes
// the tree smaller: 2x5x6 (its I, 30 % of the meetings, the next kind 20 %) 0.86 times the time,
// the 13-piece cube (a pentacube of 216 placements, 35 % against 18 %) 0.84, the 12-piece cube
// (37 % against 29 %) 0.73, and 3x4x5 keeps the lead it had (its X, 62 %). The kinds met less
// often lead worse: the second of 2x5x6 1.20 times the time, of the 13-piece cube 1.11, and there
// the kind of the fewest placements (192) 1.16. Only where the tree has LEAD_WIDTH nodes on level
// LEAD_LEVEL (2x5x6: 3658): Soma (1839) and 2x3x10 (1176) count in a few milliseconds, about what
// the descents would take (3 ms in 2x5x6). Not in flat boxes: there a search meets few such
// kinds, and the lead it met most, in 4x15x1 (87 % of 47 meetings), cost 1.12 times the time.
constexpr int32_t LEAD_DESCENTS = 1000;
constexpr uint64_t LEAD_MEETINGS = 24;
constexpr uint64_t LEAD_SHARE = 25;
constexpr int32_t LEAD_LEVEL = 4;
constexpr std::size_t LEAD_WIDTH = 3000;

// Whether a piece of the kind fits somewhere in the empty cells. The placements are tried from
// the last cells on, where a search has left the most room.
bool kind_fits(const PuzzleTables& t, int32_t kind, Cells occupied) {
  const int32_t piece = t.kind_first[static_cast<std::size_t>(kind)];
  for (int32_t bit = 63; bit >= 0; --bit)
    for (const PuzzleFit* f = t.fits_begin(bit, piece); f != t.fits_end(bit, piece); ++f)
      if ((f->cells & occupied) == 0) return true;
  return false;
}

// For each kind, the descents that met it with no placement left (see LEAD_DESCENTS). A descent
// places P in one of its searched placements, then goes down the count's branches (the fits that
// count_with keeps) until a node has a kind that fits nowhere, or no child, or two pieces left.
std::vector<uint64_t> dead_kind_meetings(const PuzzleTables& t) {
  std::vector<uint64_t> met(static_cast<std::size_t>(t.kind_total), 0);
  std::vector<Cells> roots;
  for (int32_t bit = 0; bit < 64; ++bit)
    for (const PuzzleFit* f = t.fits_begin(bit, t.chosen); f != t.fits_end(bit, t.chosen); ++f)
      if (regions_can_fill(t, t.wall | f->cells)) roots.push_back(f->cells);
  if (roots.empty()) return met;
  const int32_t p_kind = t.kind_of[static_cast<std::size_t>(t.chosen)];
  std::mt19937_64 random(LEAD_DESCENTS);
  Counter s = make_counter(t);
  std::vector<FilledPiece> children;
  std::vector<bool> regions;
  for (int32_t descent = 0; descent < LEAD_DESCENTS; ++descent) {
    Cells occupied = t.wall | roots[random() % roots.size()];
    take(s, p_kind);
    s.filled[0] = {p_kind, occupied & ~t.wall};
    int32_t depth = 1;
    s.one_region[depth] = is_one_region(t, occupied);
    s.empty_cells[depth] = std::popcount(~occupied);
    for (; depth + 2 < t.piece_count; ++depth) {
      bool met_one = false;
      for (Cells kinds = s.free_kinds; kinds != 0; kinds &= kinds - 1) {
        const int32_t k = std::countr_zero(kinds);
        if (kind_fits(t, k, occupied)) continue;
        ++met[static_cast<std::size_t>(k)];
        met_one = true;
      }
      if (met_one) break;
      children.clear();
      regions.clear();
      branch_children(s, occupied, depth, children, regions);
      if (children.empty()) break;
      const std::size_t c = random() % children.size();
      const FilledPiece child = children[c];
      take(s, child.kind);
      s.filled[depth] = child;
      s.one_region[depth + 1] = regions[c];
      s.empty_cells[depth + 1] =
          s.empty_cells[depth] - t.kind_size[static_cast<std::size_t>(child.kind)];
      occupied |= child.cells;
    }
    for (int32_t d = 0; d < depth; ++d) give_back(s, s.filled[d].kind);
  }
  return met;
}

// The lead that the descents single out (see LEAD_DESCENTS): one kind, or none.
std::vector<int32_t> descended_lead(const PuzzleTables& t) {
  if (t.chosen < 0 || t.flat || t.pocket_first.empty()) return {};
  if (t.piece_count <= LEAD_LEVEL || TopLevels(t, {}).nodes(LEAD_LEVEL) < LEAD_WIDTH) return {};
  const std::vector<uint64_t> met = dead_kind_meetings(t);
  const uint64_t all = std::accumulate(met.begin(), met.end(), uint64_t{0});
  int32_t best = -1;
  for (int32_t k = 0; k < t.kind_total; ++k)
    if (t.kind_count[static_cast<std::size_t>(k)] == 1 &&
        k != t.kind_of[static_cast<std::size_t>(t.chosen)] &&
        (best < 0 || met[static_cast<std::size_t>(k)] > met[static_cast<std::size_t>(best)]))
      best = k;
  if (best < 0) return {};
  const uint64_t most = met[static_cast<std::size_t>(best)];
  if (most < LEAD_MEETINGS || most * 100 < LEAD_SHARE * all) return {};
  return {best};
}

}  // namespace

std::unique_ptr<const PuzzleTables> make_count_tables(const Puzzle& puzzle) {
  std::unique_ptr<PuzzleTables> t =
      narrowest_tables(puzzle, build_puzzle_tables(puzzle, TablesFor::counting));
  t->constrained = descended_lead(*t);
  return t;
}

std::unique_ptr<const PuzzleTables> make_list_tables(const Puzzle& puzzle) {
  std::unique_ptr<PuzzleTables> t = build_puzzle_tables(puzzle, TablesFor::listing);
  choose_constrained(*t);
  if (t->constrained.empty()) t->constrained = descended_lead(*t);
  return t;
}
