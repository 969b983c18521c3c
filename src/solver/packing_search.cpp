#include "solver/packing_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <random>
#include <type_traits>

#include "solver/bit_gather.h"
#include "solver/box_cells.h"
#include "solver/cpu_form.h"
#include "solver/packing_tables.h"
#include "solver/progress.h"
#include "solver/stop.h"

// Representation. The box is one 64-bit word with a bit per cell (box_cells.h); the wall bits
// above it are always set in an occupancy, so a full box reads as all ones. A placement is a
// piece's orientation put at one place inside the box, as its cell mask; every placement whose
// first cube is its lowest cell in scan order is made once, before any search (2964 for the
// built-in set), taken from the fit table that the ordered search uses. These are exactly the
// placements the ordered search can make, so both searches count the same exact covers of the
// box, each once.
//
// The search, in the order a packing is built:
// - the lead pieces, the two with the fewest placements (for the built-in set the plus-shaped
//   piece, 40, and the reduced piece, 56), go first in every placement that fits;
// - then each level picks one empty cell and tries, for every free piece, every placement that
//   covers it. Any cell is exact, since every packing covers every cell once; the one with the
//   fewest fitting placements is best. The candidates are the empty cells with the fewest empty
//   face neighbours (counted for all cells at once, bit-sliced); among them, the number is
//   estimated from the occupancy of the PACKING_WINDOW cells that the cell's placements cover
//   most: a table per cell counts the placements (of all pieces) that cover the cell and avoid
//   those occupied cells. The choice cannot change the count; an estimate of 0 ends the branch,
//   since then no placement at all fits. The window bits are gathered (bit_gather.h) by a
//   precomputed compress, or by pext in the form for CPUs where pext is fast;
// - the placements tried at a cell come from lists pre-filtered by the occupancy of the
//   PACKING_FILTER most-covered cells, so most of those that cannot fit are never looked at;
// - a placement that leaves an empty cell without an empty neighbour is not entered;
// - with one piece left, its fitting placements are counted rather than entered.
// A count of the solutions with a given piece on cell (0,0,0) places that piece there first, with
// the lead pieces.
//
// Progress. Before a count, a planning search walks the same tree down to the leaves where the
// lead pieces are placed (the units of work), and probes a sample of their subtrees for their
// size; the count then adds that weight to run_progress().done as each leaf is finished.
//
// Memory. The tables (packing_tables.h) are built on the heap once, before any search, and only
// read afterwards. The search allocates nothing and recurses at most once per piece, with a few
// words a level.

namespace {

// How the window bits of an occupancy are gathered: by the tables' compress steps, or by one
// pext in the forms compiled for a CPU that has it.
struct CompressGather {
  static uint32_t window(const PackingTables& t, int32_t cell, Cells x) {
    return t.window_compress[cell](x);
  }
  static uint32_t filter(const PackingTables& t, int32_t cell, Cells x) {
    return t.filter_compress[cell](x);
  }
};

#if defined(__x86_64__)
struct PextGather {
  static uint32_t window(const PackingTables& t, int32_t cell, Cells x) {
    return pext(x, t.window[cell]);
  }
  static uint32_t filter(const PackingTables& t, int32_t cell, Cells x) {
    return pext(x, t.filter[cell]);
  }
};
#endif

// The tables as a search at one cell reads them.
template <typename Gather>
struct TableReader {
  const PackingTables& tables;

  uint32_t estimate_at(int32_t cell, Cells occupied) const {
    const uint32_t window = Gather::window(tables, cell, occupied);
    assert(window < (uint32_t{1} << PACKING_WINDOW));
    return tables.estimate[static_cast<std::size_t>(cell)][window];
  }
  uint32_t filter_pattern(int32_t cell, Cells occupied) const {
    const uint32_t pattern = Gather::filter(tables, cell, occupied);
    assert(pattern < FILTER_PATTERNS);
    return pattern;
  }
};

#if defined(__x86_64__)
template <CpuForm FORM>
using GatherOf = std::conditional_t<FORM == CpuForm::pext, PextGather, CompressGather>;
#else
template <CpuForm FORM>
using GatherOf = CompressGather;
#endif

// One counting search over shared tables. VISIT: the masks of the placed pieces are kept in
// `cells` and every packing is handed to the visitor. leaf_weight: what a finished leaf (the lead
// pieces placed) adds to run_progress().done.
template <bool VISIT, CpuForm FORM>
struct Packer : TableReader<GatherOf<FORM>> {
  PackingVisitor visitor = nullptr;
  void* context = nullptr;
  uint64_t leaf_weight = 0;
  Cells cells[PIECE_COUNT] = {};

  void place(int32_t piece, Cells mask) {
    if constexpr (VISIT) cells[piece] = mask;
  }
  void found() {
    if constexpr (VISIT) visitor(cells, context);
  }
  // The packings below a leaf.
  uint64_t at_leaf(Cells occupied, uint32_t free_pieces);
};

template <typename Search>
uint64_t branch(Search& s, Cells occupied, uint32_t free_pieces);
template <typename Search>
int32_t choose_cell(const Search& s, Cells occupied);
Cells fewest_neighbours(Cells occupied);
bool many_free(uint32_t free_pieces);
template <typename Search>
uint64_t count_last(Search& s, Cells occupied, int32_t piece);

// The packings that complete `occupied` with the free pieces: the lead pieces first, in every
// placement that fits, then at_leaf. On entry the occupancy holds the wall and every placed
// piece's cells, no empty cell is isolated, and, with VISIT, s.cells holds the placed pieces'
// masks.
template <typename Search>
uint64_t complete(Search& s, Cells occupied, uint32_t free_pieces) {
  assert(!has_isolated_cell(occupied));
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
  return s.at_leaf(occupied, free_pieces);
}

// The lead pieces are placed: one unit of work.
template <bool VISIT, CpuForm FORM>
uint64_t Packer<VISIT, FORM>::at_leaf(Cells occupied, uint32_t free_pieces) {
  uint64_t packings = 1;
  if (free_pieces == 0) {
    assert(occupied == FULL);
    found();
  } else if (std::has_single_bit(free_pieces)) {
    packings = count_last(*this, occupied, std::countr_zero(free_pieces));
  } else {
    packings = branch(*this, occupied, free_pieces);
  }
  if (leaf_weight != 0) run_progress().done.fetch_add(leaf_weight, std::memory_order_relaxed);
  return packings;
}

// One level: the chosen cell covered by every fitting placement of every free piece. On entry at
// least two pieces are free, the lead pieces are placed, and no empty cell is isolated. Occupancy
// and free pieces are values, so nothing needs restoring on return.
template <typename Search>
[[gnu::always_inline]] inline uint64_t branch_body(Search& s, Cells occupied,
                                                   uint32_t free_pieces) {
  assert(!has_isolated_cell(occupied));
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

// The recursion: a function per form and mode, so that each form's can be compiled for its
// instructions.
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

// The empty cells with the fewest empty face neighbours, one or two (no empty cell has none).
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

// Knuth's estimate of the size of a search tree: follow one random path down, and count each
// level's nodes as the product of the branching factors above it. Each estimate is unbiased;
// PROBES of them per probed leaf, averaged over the probed leaves, weigh a first piece's leaves.
constexpr int32_t PROBES = 8;
constexpr uint64_t PROBED_LEAVES = 64;

// The planning search: it walks the tree of a count down to its leaves only, counting them, and
// with probe_every probes every probe_every-th leaf's subtree for its size. Deterministic (the
// random source is seeded per count), so that the work planned is the work done.
struct Planner : TableReader<CompressGather> {
  uint64_t probe_every = 0;
  uint64_t leaves = 0;
  double probed_nodes = 0;
  uint64_t probes = 0;
  std::minstd_rand random{};

  void place(int32_t, Cells) {}
  uint64_t at_leaf(Cells occupied, uint32_t free_pieces);
};

void probe_leaf(Planner& s, Cells start, uint32_t start_free) {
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

uint64_t Planner::at_leaf(Cells occupied, uint32_t free_pieces) {
  if (probe_every != 0 && leaves++ % probe_every == 0) probe_leaf(*this, occupied, free_pieces);
  return 1;
}

// The packings in which first_piece covers cell 0 (all of them for ANY_FIRST), or for a Planner
// the leaves of their search.
constexpr int32_t ANY_FIRST = -1;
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

// The work of one leaf of first_piece's search (ANY_FIRST: of the whole search), in the units of
// run_progress(): the mean probed size of its leaves' subtrees, at least 1.
uint64_t first_leaf_weight(const PackingTables& tables, int32_t first_piece) {
  Planner plan{{tables}};
  const uint64_t leaves = complete_first(plan, first_piece);
  if (leaves == 0) return 1;
  Planner probe{{tables}};
  probe.probe_every = std::max<uint64_t>(1, leaves / PROBED_LEAVES);
  probe.random.seed(static_cast<uint32_t>(first_piece - ANY_FIRST) + 1);
  complete_first(probe, first_piece);
  return std::max<uint64_t>(
      1, static_cast<uint64_t>(probe.probed_nodes / static_cast<double>(probe.probes)));
}

uint64_t planned_work(const PackingTables& tables, int32_t first_piece) {
  Planner plan{{tables}};
  return complete_first(plan, first_piece) * first_leaf_weight(tables, first_piece);
}

bool is_placement_of(const PackingTables& tables, int32_t piece, Cells mask) {
  const Cells* begin = tables.placements.data() + tables.piece_begin[piece];
  const Cells* end = tables.placements.data() + tables.piece_begin[piece + 1];
  return std::find(begin, end, mask) != end;
}

// The packings that complete a partial packing, or 0 when it is none. A partial packing with an
// isolated empty cell has no completion, since no piece can cover that cell; it is refused here,
// as the search promises itself on entry that there is none.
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
  if (has_isolated_cell(occupied)) return 0;
  return complete(s, occupied, free_pieces);
}

// Runs search(packer) with a Packer of the tables' form.
template <bool VISIT, typename Search>
uint64_t in_form(const PackingTables& tables, Search search) {
  switch (tables.form) {
#if defined(__x86_64__)
    case CpuForm::avx2: {
      Packer<VISIT, CpuForm::avx2> packer{{tables}};
      return search(packer);
    }
    case CpuForm::pext: {
      Packer<VISIT, CpuForm::pext> packer{{tables}};
      return search(packer);
    }
#endif
    default: {
      Packer<VISIT, CpuForm::baseline> packer{{tables}};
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

}  // namespace

void PackingTablesFree::operator()(const PackingTables* tables) const {
  delete tables;
}

bool packing_search_takes(const OrientationTable table) {
  return searchable_table(table) && packings_fill_box(table);
}

PackingTablesHolder make_packing_tables(const OrientationTable prepared, CpuForm form) {
  auto tables = std::make_unique<PackingTables>();
  if (packing_search_takes(prepared)) fill_packing_tables(*tables, prepared);
  tables->form = form;
  return PackingTablesHolder(tables.release());
}

PackingTablesHolder make_packing_tables(const OrientationTable prepared) {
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
