#include "solver/packing_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <iterator>
#include <random>
#include <type_traits>
#include <vector>

#include "solver/box_cells.h"
#include "solver/cpu_form.h"
#include "solver/progress.h"
#include "solver/stop.h"

// Representation. The box is one 64-bit word with a bit per cell (box_cells.h); the wall bits
// above it are always set in an occupancy, so a full box reads as all ones. A placement is a
// piece's orientation put at one place inside the box, as its cell mask; every placement whose
// first cube is its lowest cell in scan order is made once, before any search (2964 for the
// built-in set). These are exactly the placements the ordered search can use, so both searches
// count the same exact covers of the box, each once.
//
// The search, in the order a packing is built:
// - the lead pieces, the two with the fewest placements (for the built-in set the plus-shaped
//   piece, 40, and the reduced piece, 56), go first in every placement that fits;
// - then each level picks one empty cell and tries, for every free piece, every placement that
//   covers it. Any cell is exact, since every packing covers every cell once; the one with the
//   fewest fitting placements is best. The candidates are the empty cells with the fewest empty
//   face neighbours (counted for all cells at once, bit-sliced); among them, the number is
//   estimated from the occupancy of the WINDOW cells that the cell's placements cover most: a
//   table per cell counts the placements (of all pieces) that cover the cell and avoid those
//   occupied cells. The choice cannot change the count; an estimate of 0 ends the branch, since
//   then no placement at all fits. The window bits are gathered by a precomputed compress (six
//   shift-and-mask steps), or by pext in the form for CPUs where pext is fast;
// - the placements tried at a cell come from lists pre-filtered by the occupancy of the FILTER
//   most-covered cells, so most of those that cannot fit are never looked at;
// - a placement that leaves an empty cell without an empty neighbour is not entered;
// - with one piece left, its fitting placements are counted rather than entered.
// A count of the solutions with a given piece on cell (0,0,0) places that piece there first, with
// the lead pieces.
//
// Memory. The tables are built on the heap once, before any search, and only read afterwards.
// The search allocates nothing and recurses at most once per piece, with a few words a level.

namespace {

constexpr int32_t WINDOW = 13;
constexpr int32_t FILTER = 4;
constexpr int32_t PATTERNS = 1 << FILTER;
constexpr int32_t LEADS = 2;
constexpr uint8_t MOST_ESTIMATED = 255;

// The bits of x at the set bits of mask, packed from bit 0 up in the order of the mask's bits.
uint32_t gather_bits(Cells x, Cells mask) {
  uint64_t packed = 0;
  for (uint32_t k = 0; mask != 0; mask &= mask - 1, ++k)
    packed |= (x >> std::countr_zero(mask) & 1) << k;
  return static_cast<uint32_t>(packed);
}

// gather_bits for one fixed mask, as Hacker's Delight's compress does it: six steps that move
// parts of the bits down by 1, 2, 4, ... 32 places. What moves at each step depends on the mask
// alone, so it is worked out once.
struct Compress {
  Cells mask = 0;
  Cells moves[6] = {};

  Compress() = default;
  explicit Compress(Cells m) : mask(m) {
    Cells rest = m;
    Cells zeros_right = ~m << 1;  // bit k: a zero of the mask lies below bit k, not yet moved past
    for (int32_t i = 0; i < 6; ++i) {
      // Bit k of odd: an odd number of those zeros lies below bit k.
      Cells odd = zeros_right ^ (zeros_right << 1);
      odd ^= odd << 2;
      odd ^= odd << 4;
      odd ^= odd << 8;
      odd ^= odd << 16;
      odd ^= odd << 32;
      moves[i] = odd & rest;
      rest = (rest ^ moves[i]) | (moves[i] >> (1 << i));
      zeros_right &= ~odd;
    }
  }
  uint32_t operator()(Cells x) const {
    x &= mask;
    for (int32_t i = 0; i < 6; ++i) {
      const Cells t = x & moves[i];
      x = (x ^ t) | (t >> (1 << i));
    }
    return static_cast<uint32_t>(x);
  }
};

}  // namespace

struct PackingTables {
  bool takes = false;
  CpuForm form = CpuForm::baseline;
  // The placements of piece i: placements[piece_begin[i] .. piece_begin[i + 1]).
  std::vector<Cells> placements;
  uint32_t piece_begin[PIECE_COUNT + 1] = {};
  int32_t leads[LEADS] = {};
  // Per cell c: the WINDOW other cells that c's placements cover most, and the FILTER cells that
  // they cover most of all.
  Cells window[BOX_CELLS] = {};
  Cells filter[BOX_CELLS] = {};
  Compress window_compress[BOX_CELLS];  // gather_bits(x, window[c]) is window_compress[c](x)
  Compress filter_compress[BOX_CELLS];
  // estimate[c][w]: the placements that cover c and none of the window cells packed in w (the
  // bits of window[c], from its lowest cell up), MOST_ESTIMATED for that many or more.
  std::vector<std::array<uint8_t, 1 << WINDOW>> estimate;
  // The placements of piece i that cover cell c and none of the filter cells packed in p:
  // covering[covering_begin[c][i][p] .. covering_begin[c][i][p + 1]).
  std::vector<Cells> covering;
  uint32_t covering_begin[BOX_CELLS][PIECE_COUNT][PATTERNS + 1] = {};
};

void std::default_delete<const PackingTables>::operator()(const PackingTables* tables) const {
  delete tables;
}

namespace {

// The cells other than `cell` that the masks cover most often, at most `count` of them, as a mask.
Cells most_covered(const std::vector<Cells>& masks, int32_t cell, int32_t count) {
  std::array<int32_t, BOX_CELLS> times{};
  for (const Cells mask : masks)
    for (Cells rest = mask & ~(Cells{1} << cell); rest != 0; rest &= rest - 1)
      ++times[static_cast<std::size_t>(std::countr_zero(rest))];
  std::array<int32_t, BOX_CELLS> order{};
  for (int32_t c = 0; c < BOX_CELLS; ++c) order[static_cast<std::size_t>(c)] = c;
  std::stable_sort(order.begin(), order.end(), [&times](int32_t a, int32_t b) {
    return times[static_cast<std::size_t>(a)] > times[static_cast<std::size_t>(b)];
  });
  Cells chosen = 0;
  for (int32_t k = 0; k < count && times[static_cast<std::size_t>(order[k])] > 0; ++k)
    chosen |= Cells{1} << order[static_cast<std::size_t>(k)];
  return chosen;
}

// A placement that covers w of the window cells fits every occupancy w' of them with w & w' = 0,
// that is every subset w' of ~w: count it at ~w, then add every entry into each of its subsets,
// one window bit at a time.
void fill_estimate(PackingTables& tables, int32_t cell, const std::vector<Cells>& masks) {
  constexpr uint32_t ALL = (uint32_t{1} << WINDOW) - 1;
  std::vector<uint32_t> fitting(std::size_t{1} << WINDOW, 0);
  for (const Cells mask : masks) ++fitting[~gather_bits(mask, tables.window[cell]) & ALL];
  for (uint32_t bit = 1; bit <= ALL; bit <<= 1)
    for (uint32_t w = 0; w <= ALL; ++w)
      if ((w & bit) == 0) fitting[w] += fitting[w | bit];
  auto& estimate = tables.estimate[static_cast<std::size_t>(cell)];
  for (uint32_t w = 0; w <= ALL; ++w)
    estimate[w] = static_cast<uint8_t>(std::min<uint32_t>(fitting[w], MOST_ESTIMATED));
}

void fill_covering(PackingTables& tables, int32_t cell) {
  for (int32_t i = 0; i < PIECE_COUNT; ++i)
    for (uint32_t p = 0; p < PATTERNS; ++p) {
      tables.covering_begin[cell][i][p] = static_cast<uint32_t>(tables.covering.size());
      for (uint32_t k = tables.piece_begin[i]; k < tables.piece_begin[i + 1]; ++k) {
        const Cells mask = tables.placements[k];
        if ((mask >> cell & 1) != 0 && (gather_bits(mask, tables.filter[cell]) & p) == 0)
          tables.covering.push_back(mask);
      }
      tables.covering_begin[cell][i][p + 1] = static_cast<uint32_t>(tables.covering.size());
    }
}

void make_placements(PackingTables& tables, const OrientationTable prepared) {
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    tables.piece_begin[i] = static_cast<uint32_t>(tables.placements.size());
    for (int32_t z = 0; z < BOX_Z; ++z)
      for (int32_t y = 0; y < BOX_Y; ++y)
        for (int32_t x = 0; x < BOX_X; ++x)
          for (int32_t j = 0; prepared[i][j] != nullptr; ++j) {
            Cells cells;
            if (placed_cells(*prepared[i][j], x, y, z, cells) &&
                std::countr_zero(cells) == scan_index(x, y, z))
              tables.placements.push_back(cells);
          }
  }
  tables.piece_begin[PIECE_COUNT] = static_cast<uint32_t>(tables.placements.size());
}

void choose_leads(PackingTables& tables) {
  std::array<int32_t, PIECE_COUNT> order{};
  for (int32_t i = 0; i < PIECE_COUNT; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&tables](int32_t a, int32_t b) {
    return tables.piece_begin[a + 1] - tables.piece_begin[a] <
           tables.piece_begin[b + 1] - tables.piece_begin[b];
  });
  std::copy(order.begin(), order.begin() + LEADS, tables.leads);
}

// How the window bits of an occupancy are gathered: by the tables' compress steps, or by one
// pext. The pext form is written out in assembly so that it needs no target option: it runs only
// in the forms compiled for a CPU that has it.
struct CompressGather {
  static uint32_t window(const PackingTables& t, int32_t cell, Cells x) {
    return t.window_compress[cell](x);
  }
  static uint32_t filter(const PackingTables& t, int32_t cell, Cells x) {
    return t.filter_compress[cell](x);
  }
};

#if defined(__x86_64__)
inline uint32_t pext(Cells x, Cells mask) {
  Cells packed;
  asm("pextq %2, %1, %0" : "=r"(packed) : "r"(x), "rm"(mask));
  return static_cast<uint32_t>(packed);
}

struct PextGather {
  static uint32_t window(const PackingTables& t, int32_t cell, Cells x) {
    return pext(x, t.window[cell]);
  }
  static uint32_t filter(const PackingTables& t, int32_t cell, Cells x) {
    return pext(x, t.filter[cell]);
  }
};
#endif

// One search over shared tables. VISIT: the masks of the placed pieces are kept in `cells` and
// every packing is handed to the visitor. plan_only: the search stops where the lead pieces are
// placed (the leaves, whose subtrees are the units of work that progress counts) and counts the
// leaves instead of their packings; with probe_every, it also probes every probe_every-th leaf's
// subtree for its size. leaf_weight: what a finished leaf adds to run_progress().done.
template <bool VISIT, CpuForm FORM>
struct Packer {
#if defined(__x86_64__)
  using Gather = std::conditional_t<FORM == CpuForm::pext, PextGather, CompressGather>;
#else
  using Gather = CompressGather;
#endif
  const PackingTables& tables;
  PackingVisitor visitor = nullptr;
  void* context = nullptr;
  bool plan_only = false;
  uint64_t leaf_weight = 0;
  uint64_t probe_every = 0;
  uint64_t leaves = 0;
  double probed_nodes = 0;
  uint64_t probes = 0;
  std::minstd_rand random{};
  Cells cells[PIECE_COUNT] = {};

  uint32_t estimate_at(int32_t cell, Cells occupied) const {
    return tables.estimate[static_cast<std::size_t>(cell)][Gather::window(tables, cell, occupied)];
  }
  uint32_t filter_pattern(int32_t cell, Cells occupied) const {
    return Gather::filter(tables, cell, occupied);
  }
  void place(int32_t piece, Cells mask) {
    if constexpr (VISIT) cells[piece] = mask;
  }
  void found() {
    if constexpr (VISIT) visitor(cells, context);
  }
};

template <typename Search>
uint64_t count_last(Search& s, Cells occupied, int32_t piece);
// The recursion: a function per form and mode, so that each form's can be compiled for its
// instructions.
template <typename Search>
uint64_t branch(Search& s, Cells occupied, uint32_t free_pieces);

template <typename Search>
void probe_leaf(Search& s, Cells occupied, uint32_t free_pieces);

// The packings that complete `occupied` with the free pieces. On entry the occupancy holds the
// wall and every placed piece's cells, and, with VISIT, s.cells holds the placed pieces' masks.
template <typename Search>
uint64_t complete(Search& s, Cells occupied, uint32_t free_pieces) {
  for (const int32_t lead : s.tables.leads) {
    const uint32_t bit = uint32_t{1} << lead;
    if ((free_pieces & bit) == 0) continue;
    uint64_t packings = 0;
    for (uint32_t k = s.tables.piece_begin[lead]; k < s.tables.piece_begin[lead + 1]; ++k) {
      const Cells mask = s.tables.placements[k];
      if ((mask & occupied) != 0 || has_isolated_cell(occupied | mask)) continue;
      if (stop_requested()) break;
      s.place(lead, mask);
      packings += complete(s, occupied | mask, free_pieces & ~bit);
    }
    return packings;
  }
  // The lead pieces are placed: one unit of work.
  if (s.plan_only) {
    if (s.probe_every != 0 && s.leaves++ % s.probe_every == 0) probe_leaf(s, occupied, free_pieces);
    return 1;
  }
  uint64_t packings = 1;
  if (free_pieces == 0) {
    assert(occupied == FULL);
    s.found();
  } else if (std::has_single_bit(free_pieces)) {
    packings = count_last(s, occupied, std::countr_zero(free_pieces));
  } else {
    packings = branch(s, occupied, free_pieces);
  }
  if (s.leaf_weight != 0) run_progress().done.fetch_add(s.leaf_weight, std::memory_order_relaxed);
  return packings;
}

// The fitting placements of the one free piece, which fill the box.
template <typename Search>
[[gnu::always_inline]] inline uint64_t count_last(Search& s, Cells occupied, int32_t piece) {
  const int32_t cell = std::countr_one(occupied);
  const uint32_t p = s.filter_pattern(cell, occupied);
  const uint32_t* begin = s.tables.covering_begin[cell][piece];
  uint64_t packings = 0;
  for (uint32_t k = begin[p]; k < begin[p + 1]; ++k) {
    const Cells mask = s.tables.covering[k];
    if ((mask & occupied) != 0) continue;
    assert((occupied | mask) == FULL);
    s.place(piece, mask);
    s.found();
    ++packings;
  }
  return packings;
}

// The empty cells with the fewest empty face neighbours.
inline Cells fewest_neighbours(Cells occupied) {
  const Cells empty = ~occupied & BOX_MASK;
  const Cells n[6] = {(empty >> 1) & NOT_LAST_X,
                      (empty << 1) & NOT_FIRST_X,
                      (empty >> STEP_Y) & NOT_LAST_Y,
                      (empty << STEP_Y) & NOT_FIRST_Y,
                      empty >> STEP_Z,
                      empty << STEP_Z};
  Cells s0 = 0, s1 = 0, s2 = 0;
  for (const Cells x : n) {
    const Cells c0 = s0 & x;
    s0 ^= x;
    const Cells c1 = s1 & c0;
    s1 ^= c0;
    s2 |= c1;
  }
  const Cells one = empty & ~s2 & ~s1 & s0;
  if (one != 0) return one;
  const Cells two = empty & ~s2 & s1 & ~s0;
  if (two != 0) return two;
  return empty;
}

// True when at least six pieces are free: such a level looks at the stop request, and the subtree
// below any one of its placements takes milliseconds.
inline bool many_free(uint32_t free_pieces) {
  for (int32_t k = 0; k < 5; ++k) free_pieces &= free_pieces - 1;
  return free_pieces != 0;
}

// The cell to branch on: of the empty cells with the fewest empty neighbours (cells at the end of
// a corridor first), the one with the smallest estimate; -1 when some cell has no placement left.
template <typename Search>
[[gnu::always_inline]] inline int32_t choose_cell(const Search& s, Cells occupied) {
  const Cells candidates = fewest_neighbours(occupied);
  int32_t cell = std::countr_zero(candidates);
  if (std::has_single_bit(candidates)) return cell;
  uint32_t fewest = MOST_ESTIMATED + 1;
  for (Cells empty = candidates; empty != 0; empty &= empty - 1) {
    const int32_t c = std::countr_zero(empty);
    const uint32_t estimate = s.estimate_at(c, occupied);
    if (estimate >= fewest) continue;
    if (estimate == 0) return -1;
    fewest = estimate;
    cell = c;
  }
  return cell;
}

// On entry at least two pieces are free, the lead pieces are placed, and no empty cell is
// isolated. Occupancy and free pieces are values, so nothing needs restoring on return.
template <typename Search>
[[gnu::always_inline]] inline uint64_t branch_body(Search& s, Cells occupied,
                                                   uint32_t free_pieces) {
  if (many_free(free_pieces) && stop_requested()) return 0;
  const int32_t cell = choose_cell(s, occupied);
  if (cell < 0) return 0;
  const uint32_t p = s.filter_pattern(cell, occupied);
  uint64_t packings = 0;
  for (uint32_t pieces = free_pieces; pieces != 0; pieces &= pieces - 1) {
    const int32_t piece = std::countr_zero(pieces);
    const uint32_t rest = free_pieces & ~(uint32_t{1} << piece);
    const uint32_t* begin = s.tables.covering_begin[cell][piece];
    for (uint32_t k = begin[p]; k < begin[p + 1]; ++k) {
      const Cells mask = s.tables.covering[k];
      if ((mask & occupied) != 0) continue;
      const Cells next = occupied | mask;
      if (has_isolated_cell(next)) continue;
      s.place(piece, mask);
      packings += std::has_single_bit(rest) ? count_last(s, next, std::countr_zero(rest))
                                            : branch(s, next, rest);
    }
  }
  return packings;
}

template <typename Search>
uint64_t branch(Search& s, Cells occupied, uint32_t free_pieces) {
  return branch_body(s, occupied, free_pieces);
}

#if defined(__x86_64__)
// The forms for CPUs with AVX2, BMI1, BMI2 and POPCNT.
template <>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] uint64_t branch(Packer<false, CpuForm::avx2>& s,
                                                        Cells occupied, uint32_t free_pieces) {
  return branch_body(s, occupied, free_pieces);
}
template <>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] uint64_t branch(Packer<true, CpuForm::avx2>& s,
                                                        Cells occupied, uint32_t free_pieces) {
  return branch_body(s, occupied, free_pieces);
}
template <>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] uint64_t branch(Packer<false, CpuForm::pext>& s,
                                                        Cells occupied, uint32_t free_pieces) {
  return branch_body(s, occupied, free_pieces);
}
template <>
[[gnu::target("avx2,bmi,bmi2,popcnt")]] uint64_t branch(Packer<true, CpuForm::pext>& s,
                                                        Cells occupied, uint32_t free_pieces) {
  return branch_body(s, occupied, free_pieces);
}
#endif

// Knuth's estimate of the size of a search tree: follow one random path down, and count each
// level's nodes as the product of the branching factors above it. Each estimate is unbiased;
// PROBES of them per probed leaf, averaged over the probed leaves, weigh a first piece's leaves.
constexpr int32_t PROBES = 8;
constexpr uint64_t PROBED_LEAVES = 64;

template <typename Search>
void probe_leaf(Search& s, Cells start, uint32_t start_free) {
  for (int32_t probe = 0; probe < PROBES; ++probe) {
    Cells occupied = start;
    uint32_t free_pieces = start_free;
    double width = 1;
    double nodes = 1;
    while (!std::has_single_bit(free_pieces) && free_pieces != 0) {
      const int32_t cell = choose_cell(s, occupied);
      if (cell < 0) break;
      const uint32_t p = s.filter_pattern(cell, occupied);
      // Two passes over the placements at the cell: count those that fit, then take one.
      uint32_t n = 0;
      Cells mask = 0;
      int32_t piece = -1;
      for (int32_t pass = 0; pass < 2; ++pass) {
        uint32_t k_th = pass == 0 ? 0 : static_cast<uint32_t>(s.random() % n);
        for (uint32_t pieces = free_pieces; pieces != 0 && piece < 0; pieces &= pieces - 1) {
          const int32_t i = std::countr_zero(pieces);
          const uint32_t* begin = s.tables.covering_begin[cell][i];
          for (uint32_t k = begin[p]; k < begin[p + 1]; ++k) {
            const Cells m = s.tables.covering[k];
            if ((m & occupied) != 0 || has_isolated_cell(occupied | m)) continue;
            if (pass == 0) {
              ++n;
            } else if (k_th-- == 0) {
              mask = m;
              piece = i;
              break;
            }
          }
        }
        if (n == 0) break;
      }
      if (n == 0) break;
      width *= n;
      nodes += width;
      occupied |= mask;
      free_pieces &= ~(uint32_t{1} << piece);
    }
    s.probed_nodes += nodes;
    ++s.probes;
  }
}

// The work of one leaf of first_piece's search (ANY_FIRST: of the whole search), in the units of
// run_progress(): the mean probed size of its leaves' subtrees, at least 1. Deterministic, so the
// planned and the done agree.
constexpr int32_t ANY_FIRST = -1;
template <typename Search>
uint64_t complete_first(Search& s, int32_t first_piece);

uint64_t first_leaf_weight(const PackingTables& tables, int32_t first_piece) {
  Packer<false, CpuForm::baseline> plan{tables};
  plan.plan_only = true;
  const uint64_t leaves = complete_first(plan, first_piece);
  if (leaves == 0) return 1;
  Packer<false, CpuForm::baseline> probe{tables};
  probe.plan_only = true;
  probe.probe_every = std::max<uint64_t>(1, leaves / PROBED_LEAVES);
  probe.random.seed(static_cast<uint32_t>(first_piece - ANY_FIRST) + 1);
  complete_first(probe, first_piece);
  return std::max<uint64_t>(
      1, static_cast<uint64_t>(probe.probed_nodes / static_cast<double>(probe.probes)));
}

bool is_placement_of(const PackingTables& tables, int32_t piece, Cells mask) {
  const Cells* begin = tables.placements.data() + tables.piece_begin[piece];
  const Cells* end = tables.placements.data() + tables.piece_begin[piece + 1];
  return std::find(begin, end, mask) != end;
}

// The packings that complete a partial packing, or 0 when it is none.
template <typename Search>
uint64_t complete_partial(Search& s, const uint64_t* cells) {
  if (!s.tables.takes) return 0;
  Cells occupied = WALL;
  uint32_t free_pieces = ALL_PIECES;
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    if (cells[i] == 0) continue;
    if ((cells[i] & occupied) != 0 || !is_placement_of(s.tables, i, cells[i])) return 0;
    occupied |= cells[i];
    free_pieces &= ~(uint32_t{1} << i);
    s.place(i, cells[i]);
  }
  return complete(s, occupied, free_pieces);
}

// The packings in which first_piece covers cell 0 (all of them for ANY_FIRST), or with plan_only
// the leaves of their search.
template <typename Search>
uint64_t complete_first(Search& s, int32_t first_piece) {
  if (!s.tables.takes || first_piece < ANY_FIRST || first_piece >= PIECE_COUNT) return 0;
  if (first_piece == ANY_FIRST) return complete(s, WALL, ALL_PIECES);
  uint64_t packings = 0;
  const uint32_t bit = uint32_t{1} << first_piece;
  for (uint32_t k = s.tables.piece_begin[first_piece]; k < s.tables.piece_begin[first_piece + 1];
       ++k) {
    const Cells mask = s.tables.placements[k];
    if ((mask & 1) == 0 || has_isolated_cell(WALL | mask)) continue;
    packings += complete(s, WALL | mask, ALL_PIECES & ~bit);
  }
  return packings;
}

void fill_tables(PackingTables& tables, const OrientationTable prepared) {
  tables.takes = true;
  make_placements(tables, prepared);
  choose_leads(tables);
  tables.estimate.resize(BOX_CELLS);
  for (int32_t c = 0; c < BOX_CELLS; ++c) {
    std::vector<Cells> masks;
    std::copy_if(tables.placements.begin(), tables.placements.end(), std::back_inserter(masks),
                 [c](Cells mask) { return (mask >> c & 1) != 0; });
    tables.window[c] = most_covered(masks, c, WINDOW);
    tables.filter[c] = most_covered(masks, c, FILTER);
    tables.window_compress[c] = Compress(tables.window[c]);
    tables.filter_compress[c] = Compress(tables.filter[c]);
    fill_estimate(tables, c, masks);
    fill_covering(tables, c);
  }
}

// Runs search(packer) with a Packer of the tables' form.
template <bool VISIT, typename Search>
uint64_t in_form(const PackingTables& tables, Search search) {
  switch (tables.form) {
#if defined(__x86_64__)
    case CpuForm::avx2: {
      Packer<VISIT, CpuForm::avx2> packer{tables};
      return search(packer);
    }
    case CpuForm::pext: {
      Packer<VISIT, CpuForm::pext> packer{tables};
      return search(packer);
    }
#endif
    default: {
      Packer<VISIT, CpuForm::baseline> packer{tables};
      return search(packer);
    }
  }
}

uint64_t count_reported(const PackingTables& tables, int32_t first_piece) {
  const uint64_t weight = first_leaf_weight(tables, first_piece);
  return in_form<false>(tables, [first_piece, weight](auto& search) {
    search.leaf_weight = weight;
    return complete_first(search, first_piece);
  });
}

uint64_t planned_work(const PackingTables& tables, int32_t first_piece) {
  Packer<false, CpuForm::baseline> plan{tables};
  plan.plan_only = true;
  return complete_first(plan, first_piece) * first_leaf_weight(tables, first_piece);
}

}  // namespace

bool packing_search_takes(const OrientationTable table) {
  return searchable_table(table) && packings_fill_box(table);
}

std::unique_ptr<const PackingTables> make_packing_tables(const OrientationTable prepared,
                                                         CpuForm form) {
  auto tables = std::make_unique<PackingTables>();
  if (packing_search_takes(prepared)) fill_tables(*tables, prepared);
  tables->form = form;
  return std::unique_ptr<const PackingTables>(tables.release());
}

std::unique_ptr<const PackingTables> make_packing_tables(const OrientationTable prepared) {
  return make_packing_tables(prepared, chosen_cpu_form());
}

uint64_t count_packings(const PackingTables& tables, const uint64_t* cells) {
  return in_form<false>(tables, [cells](auto& search) { return complete_partial(search, cells); });
}

uint64_t list_packings(const PackingTables& tables, const uint64_t* cells, PackingVisitor visitor,
                       void* context) {
  return in_form<true>(tables, [cells, visitor, context](auto& search) {
    search.visitor = visitor;
    search.context = context;
    return complete_partial(search, cells);
  });
}

uint64_t count_packings_first(const PackingTables& tables, int32_t first_piece) {
  if (first_piece < 0) return 0;
  return count_reported(tables, first_piece);
}

uint64_t packing_work_first(const PackingTables& tables, int32_t first_piece) {
  if (first_piece < 0) return 0;
  return planned_work(tables, first_piece);
}

uint64_t count_all_packings(const PackingTables& tables) {
  return count_reported(tables, ANY_FIRST);
}

uint64_t packing_work_all(const PackingTables& tables) {
  return planned_work(tables, ANY_FIRST);
}
