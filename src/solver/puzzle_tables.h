#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "pieces/puzzle.h"
#include "pieces/puzzle_text.h"
#include "solver/board.h"
#include "solver/shape_symmetry.h"
#include "solver/techniques.h"

static_assert(PUZZLE_CELLS_MAX <= MOST_CELLS);

// The tables every search of a general puzzle reads, built once from a valid Puzzle and then only
// read (several threads may search with one).
//
// Cells as bits. The shape is a set of cells of CELL_BITS<Cells> bits (board.h: one 64-bit word
// for 64 cells or fewer, else as many words as it needs). Where its bounding box X x Y x Z has at
// most CELL_BITS cells, cell (x, y, z) is bit x + X(y + Yz) and the box's holes and the bits above
// it are set in `wall`, so face neighbours are shifts; otherwise cell k (in scan order) is bit k,
// bits from the cell count up are wall, and neighbours come from a mask per cell. Either way bit
// order is scan order, so the first empty cell is the number of trailing ones of the occupancy.
//
// Kinds. Pieces with the same set of orientations (their rotations, or with `planar` their quarter
// turns about z) are one kind and interchangeable. The ordered search places a piece only after
// every lower-numbered piece of its kind, so of fillings that differ by swapping identical pieces
// it finds one, with the pieces of a kind in depth order.
//
// Symmetry. G is the set of motions that carry the cells onto themselves (rotations, and with
// mirroring the improper ones too) and every kind's set of orientations onto that of a kind of as
// many pieces, since only then is the image of a solution a solution of the same pieces. Without
// `planar` a rotation keeps every kind and an improper motion carries each onto its mirror kind,
// so the improper ones are in G when the kinds are closed under mirroring (multiplicities
// included); with `planar`, turning a flat shape over carries each piece onto its mirror image.
// Motions that move the cells and the kinds alike (a mirror through a flat shape's layer and the
// identity) are one element. H is the subgroup of the rotations in G that keep P's kind (without
// `planar`, every rotation in G). Solutions that an element of G maps onto each other are one
// class, counted and listed once:
// - one piece P alone of its kind is chosen. Tables for listing take the piece with the most
//   orientations (of those, the first whose mirror image is not among them, else the first),
//   which decides the member of each class that is listed. Tables for counting, whose member
//   nobody sees, take the piece whose placements fall into the fewest orbits of the rotations in
//   G that keep its kind (of those, the first that they act on freely, else the first), so that
//   the search has the fewest roots: that is the pentomino X in a rectangle, the tetracube I in
//   2x4x4 (a count without lines may take another piece alone of its kind: make_count_tables in
//   puzzle_search.h). The orbits of H on P's placements each have a representative, the
//   placement of least orientation index, then least anchor cell; the searches place P only on
//   representatives. Every class has a member there, whichever piece P is.
// - where H acts freely on P's placements and G is H, each class has exactly one such member, so
//   every solution found is a class of its own (`needs_test` false).
// - otherwise (a representative that some element of H keeps, elements of G outside H, or no
//   piece alone of its kind, when P is absent and all placements are searched) a solution S found
//   is kept only when its key, the ordered search's (piece, orientation) pairs depth by depth, is
//   the least among the keys of the images g(S), g in G, whose P lies on a representative (every
//   image without P). That keeps exactly one member of each class: of the members with P on its
//   orbit's representative, the one that comes first in the order of the ordered search.

// The choice made at one depth of a solution: a piece index into the puzzle's pieces and its
// orientation's letter index (0 for "a"), both -1 until the depth is first used. A piece's
// orientations are lettered in generation order (make_orientations, or make_planar_orientations),
// but P's (below) skip every orientation that an element of H carries onto an earlier one: those
// P is never placed in. So where the shape has no rotation but the identity every orientation's
// letter is its index, and in the built-in box P's six kept orientations are a to f.
struct Placement {
  int32_t piece = -1;
  int32_t orientation = -1;
  bool operator==(const Placement&) const = default;
};

// The most pieces of tables of `Cells`: a cube in each piece, and a bit of Cells for each cell.
template <typename Cells>
inline constexpr int32_t MAX_PUZZLE_PIECES = CELL_BITS<Cells>;

template <typename Cells>
struct PuzzleFit {
  Cells cells;
  int32_t orientation;  // its letter index (Placement)
  bool representative;  // false only for placements of P off their orbit's representative
};

// One element of G, acting on bits: bit[b] is the bit that bit b goes to (for cell bits), and
// kind[k] the kind of the image of a piece of kind k (a permutation of the kinds that keeps
// kind_count). `onto_chosen`: the kind it carries onto P's, -1 without P. `keeps_chosen`: in H.
template <typename Cells>
struct BitSymmetry {
  std::array<int32_t, CELL_BITS<Cells>> bit;
  std::vector<int32_t> kind;
  bool proper;
  int32_t onto_chosen = -1;
  bool keeps_chosen = false;
};

// The elements of G that act on the placements of a piece of the kind, if alone of its kind: the
// rotations that keep the kind (H, for P's kind).
template <typename Cells>
bool turns_within(const BitSymmetry<Cells>& g, int32_t kind) {
  return g.proper && g.kind[static_cast<std::size_t>(kind)] == kind;
}

// One piece of a filling: its kind and the cell bits it covers.
template <typename Cells>
struct FilledPiece {
  int32_t kind;
  Cells cells;
};

// The bits a probe reads, and the patterns they form.
constexpr int32_t PROBE_BITS = 6;
constexpr uint32_t PROBE_PATTERNS = uint32_t{1} << PROBE_BITS;

// Which placements of a list fit is the AND of the rows its probes pick: a probe reads the
// PROBE_BITS bits from `shift` up of one of the words a search gives it (PROBE_OCCUPANCY, the
// occupied cells; PROBE_KINDS_USED, the kinds of which no piece is left; PROBE_NOTHING, zero),
// and its row for that pattern, words 64-bit words from fit_masks[masks + pattern * words], has
// the bit of every placement that needs none of the pattern's set bits (placement j: bit j % 64
// of word j / 64). Rows hold no bit beyond the list's placements.
enum ProbeSource : uint8_t { PROBE_OCCUPANCY, PROBE_KINDS_USED, PROBE_NOTHING, PROBE_SOURCES };

struct Probe {
  uint32_t masks;
  ProbeSource source;
  uint8_t shift;
};

// A list of placements, listed[first, first + size), and its `probes` probes from
// probes[first_probe]. Together they read every cell a placement covers, but those that are
// always empty where the list is read, and every kind of the list: the AND of their rows is
// exactly the placements that fit and are of a kind left. The lists of one family of a table
// (all its anchor lists; all its pair lists) have as many, the last ones reading nothing where one
// needs fewer, so that a search's loop over a family's lists runs a fixed number of times. Tables
// without masks (masked_lists off) give their lists no probes.
struct MaskedList {
  uint32_t first = 0;
  uint32_t size = 0;
  uint32_t first_probe = 0;
  uint32_t probes = 0;

  uint32_t words() const { return (size + 63) / 64; }
};

// The most probes of a list: of the occupancy and of the kinds used up, each probe but the last
// starts PROBE_BITS or more above the one before it, and the last at CELL_BITS - PROBE_BITS (64 -
// PROBE_BITS for the kinds) or below.
template <typename Cells>
inline constexpr uint32_t MAX_PROBES = (CELL_BITS<Cells> + 64 + 2 * (PROBE_BITS - 1)) / PROBE_BITS;

// fit_masks ends with this many zero words after its last row, so that a search may read a few
// words at a time from the start of any row, past the end of a short one.
constexpr std::size_t FIT_MASK_PAD_WORDS = 8;

// The most words of a list's masks: a list holds at most 24 orientations of each cube of every
// kind, and the kinds have a cube for each cell at most.
template <typename Cells>
inline constexpr uint32_t MAX_MASK_WORDS = 24 * CELL_BITS<Cells> / 64;

// The directions of the pocket lists' neighbour sets, and the placements a search reads of a
// pocket list at a time.
constexpr int32_t POCKET_DIRECTIONS = 6;
constexpr std::size_t POCKET_LANES = 4;
// The kind of a pocket list's padding: bit 63, never a kind's, since fewer than 64 distinct
// kinds fit in MOST_CELLS cells, the smallest 64 filling more than 300 (and so, in a search,
// always among the kinds of which no piece is left).
constexpr uint64_t POCKET_PAD_KIND = uint64_t{1} << 63;

// The sets of at most two of the six directions, numbered (0 for none, then in increasing order
// of the set's bits): POCKET_SET_OF[directions], -1 for a set of more.
constexpr int32_t POCKET_SETS = 1 + 6 + 15;
inline constexpr std::array<int8_t, 64> POCKET_SET_OF = [] {
  std::array<int8_t, 64> index{};
  int8_t next = 0;
  for (uint32_t set = 0; set < 64; ++set)
    index[set] = std::popcount(set) <= 2 ? next++ : int8_t{-1};
  return index;
}();

// The cells around a placement in a flat box (box layout, one layer), met walking once around
// the piece's outline: a closed walk whose cells follow one another by a face (the corner cell
// of each outer corner taken between the two sides), through every face neighbour of the piece.
// Each cell of the walk is in the mask of the step to its next cell: `onward` along +x, -x, +y,
// -y, or `ends` where the next is no cell of the shape. A piece with a hole, whose outline misses
// the cells in the hole, has its face neighbours in `ends` and no walk.
template <typename Cells>
struct PlacementRing {
  Cells onward[4];
  Cells ends;
};

template <typename Cells = uint64_t>
struct PuzzleTables {
  // The techniques the searches apply with these tables (techniques.h); the tables hold what
  // those need and nothing for the others.
  Techniques techniques;
  int32_t piece_count = 0;
  int32_t cell_count = 0;
  std::vector<Cube> cells;

  // Bits.
  bool box_layout = false;
  // Box layout: the bit distance of a step along y and along z, each below CELL_BITS where there is
  // a step to make: a box one cell deep along y has step_y 0 (the masks of y hold no bit), and one
  // a layer thick along z is `flat`, with no step along z.
  int32_t step_y = 0;
  int32_t step_z = 0;
  bool flat = false;
  Cells wall = 0;  // every bit that is not a cell
  Cells not_last_x = 0;
  Cells not_first_x = 0;
  Cells not_last_y = 0;
  Cells not_first_y = 0;
  std::array<Cells, CELL_BITS<Cells>>
      neighbours{};  // rank layout: the face neighbours of each cell bit
  std::array<int32_t, CELL_BITS<Cells>> bit_of_cell{};
  std::array<int32_t, CELL_BITS<Cells>> cell_of_bit{};  // -1 for wall bits

  // Pieces and kinds.
  std::vector<int32_t> kind_of;      // by piece
  std::vector<Cells> lower_of_kind;  // by piece: the lower-numbered pieces of its kind, as bits
  std::vector<int32_t> kind_size;    // by kind: cubes per piece
  std::vector<int32_t> kind_count;   // by kind: pieces of it
  std::vector<int32_t> kind_first;   // by kind: its lowest-numbered piece
  std::vector<std::vector<int32_t>> kind_pieces;  // by kind: its pieces, ascending
  int32_t kind_total = 0;
  // The region cuts hold when every piece is face-connected: no empty cell without an empty
  // neighbour (pieces of at least two cubes), no empty region whose size no set of the pieces
  // makes up (fillable[n]: some pieces have n cubes in all). Both false without region_cuts.
  bool cut_isolated = false;
  bool cut_regions = false;
  std::array<bool, CELL_BITS<Cells> + 1> fillable{};

  // The placements of piece p with its first cube (in scan order) on cell bit b, in orientation
  // order: fits[first_fit[b * (piece_count + 1) + p] ... first_fit[... + p + 1]). The searched
  // ones skip P off its representatives; `all_fits` keep them, for looking placements up.
  std::vector<PuzzleFit<Cells>> fits;
  std::vector<uint32_t> first_fit;
  std::vector<PuzzleFit<Cells>> all_fits;
  std::vector<uint32_t> first_all_fit;
  // The searched placements of kind k that cover cell bit b, by any of their cubes:
  // cover[first_cover[b * (kind_total + 1) + k] ... + k + 1]).
  std::vector<Cells> cover;
  std::vector<uint32_t> first_cover;
  // Lists of searched placements, each with masks of which of them fit (see MaskedList): for
  // cell bit b, those of every kind with their first cube on b, in kind order (`anchor_lists`),
  // and for cell bits b and n, those of every kind that cover b and no face neighbour of it but
  // n, in kind order (`pair_lists[b * CELL_BITS + n]`; where n is b's only empty neighbour, every
  // placement that fits over b is among them; flat boxes only, which have no pocket lists: empty
  // lists otherwise, and all of them without the dead-end choice, whose flag `dead_end_choice`
  // tells that they are made).
  // listed_near[j]: the cells next to listed[j], the face neighbours of its cells.
  std::vector<FilledPiece<Cells>> listed;
  std::vector<Cells> listed_near;
  // listed_ring[j]: the ring of listed[j]; only in a flat box layout, with cut_isolated.
  std::vector<PlacementRing<Cells>> listed_ring;
  std::vector<Probe> probes;
  std::vector<uint64_t> fit_masks;
  std::array<MaskedList, CELL_BITS<Cells>> anchor_lists{};
  std::vector<MaskedList> pair_lists;
  bool dead_end_choice = false;
  // Pocket lists (boxes more than a layer thick only; none otherwise): for cell bit b and a set
  // of at most two of its face neighbours, the searched placements that cover b and no face
  // neighbour of b outside the set, those whose first cube comes last in scan order first (kind
  // order among equals): the search fills the cells from the first up, so those fit most often
  // and a count that only has to reach the best so far reaches it soonest. Where the set is
  // exactly b's empty neighbours, every placement that fits over b is in its list. The set is
  // given as directions (bit i for direction i of +x, -x, +y, -y, +z, -z); its list is row
  // r = b * POCKET_SETS + POCKET_SET_OF[directions], placements pocket_first[r] ...
  // pocket_first[r + 1] of pocket_cells, with their kinds' bits in pocket_kinds (a set with a
  // direction in which b has no cell, or a wall bit, has an empty list). A list is padded to a
  // multiple of POCKET_LANES with placements of no cell whose kind, POCKET_PAD_KIND, is never
  // left. Plain words, read a few lanes at a time: a search weighs many of these lists at a node,
  // and stops reading each as soon as it is no better than the best so far. None without
  // pocket_choice.
  std::vector<uint32_t> pocket_first;
  std::vector<Cells> pocket_cells;
  std::vector<uint64_t> pocket_kinds;

  // Symmetry.
  int32_t chosen = -1;  // P, or -1 (always without orbits in counting tables)
  // The kinds, each alone of its kind and not P's, that the search places right after P, in all
  // their placements: for listing tables those of the fewest placements, fewest first
  // (choose_constrained); the count's tables choose their own (make_count_tables in
  // puzzle_search.h).
  std::vector<int32_t> constrained;
  std::vector<BitSymmetry<Cells>> group;  // G, the identity first
  bool needs_test = false;
  // H acts freely on P's placements: no element of it but the identity keeps a representative,
  // so none carries a solution with P on one to another such solution.
  bool rotations_move_p = false;

  // The row of cell bit b and piece p in first_fit and first_all_fit.
  std::size_t fit_row(int32_t bit, int32_t piece) const {
    return static_cast<std::size_t>(bit) * static_cast<std::size_t>(piece_count + 1) +
           static_cast<std::size_t>(piece);
  }
  const PuzzleFit<Cells>* fits_begin(int32_t bit, int32_t piece) const {
    return fits.data() + first_fit[fit_row(bit, piece)];
  }
  const PuzzleFit<Cells>* fits_end(int32_t bit, int32_t piece) const {
    return fits_begin(bit, piece + 1);
  }
  const Cells* cover_begin(int32_t bit, int32_t kind) const {
    return cover.data() +
           first_cover[static_cast<std::size_t>(bit) * static_cast<std::size_t>(kind_total + 1) +
                       static_cast<std::size_t>(kind)];
  }
  const Cells* cover_end(int32_t bit, int32_t kind) const { return cover_begin(bit, kind + 1); }
  // Full occupancy: every cell and every wall bit.
  static constexpr Cells FULL_BOARD = ~Cells{0};
};

// What the tables are for: which piece is P (see above). Both count the same classes.
enum class TablesFor { listing, counting };

// The tables for listing have their constrained kinds; those for counting none. Tables for
// listing keep P whatever `techniques` says (P decides which member of a class is listed); those
// for counting have none without `orbits`.
template <typename Cells = uint64_t>
std::unique_ptr<const PuzzleTables<Cells>> make_puzzle_tables(const Puzzle& puzzle,
                                                              TablesFor use = TablesFor::listing,
                                                              const Techniques& techniques = {});

// The same tables, without constrained kinds, still to be finished; with `chosen` for P where it
// is a piece alone of its kind (-1: P as chosen for `use`).
template <typename Cells = uint64_t>
std::unique_ptr<PuzzleTables<Cells>> build_puzzle_tables(const Puzzle& puzzle, TablesFor use,
                                                         int32_t chosen = -1,
                                                         const Techniques& techniques = {});

// The pieces that could serve a count as P nearly as well as the tables' own (counting tables):
// the pieces alone of their kind whose placements fall into at most half again as many orbits of
// the rotations that keep their kind as P's, those acting on them as freely as H on P's; P
// first, the others in piece order.
// Empty without P.
template <typename Cells>
std::vector<int32_t> counting_candidates(const PuzzleTables<Cells>& tables);

// Sets the constrained kinds: at most three (and two fewer than the pieces), each alone of its
// kind and not P's, with at most a quarter of the average kind's searched placements, fewest
// first; none without the lead (techniques/lead.h).
template <typename Cells>
void choose_constrained(PuzzleTables<Cells>& tables);

// The image under g of a set of cell bits.
template <typename Cells>
Cells moved_cells(const BitSymmetry<Cells>& g, Cells cells);

// The face neighbours of a set of cell bits, wall bits included.
template <typename Cells>
Cells neighbour_cells(const PuzzleTables<Cells>& tables, Cells set);

// The searches' region cuts: false when some empty cell or region of `occupied` can never be
// filled.
template <typename Cells>
bool regions_can_fill(const PuzzleTables<Cells>& tables, Cells occupied);

// The ordered search's key of a filling of `count` pieces: placements[d] is the piece the ordered
// search puts at depth d, identical pieces numbered by depth order, and its orientation.
// `p_representative` tells whether P lies on a representative (true without P). False when a
// piece is no placement of the tables (never for a filling of the puzzle).
template <typename Cells>
bool filling_key(const PuzzleTables<Cells>& tables, const FilledPiece<Cells>* pieces, int32_t count,
                 Placement* placements, bool& p_representative);

// The symmetry rule of the class test: true when the filling's key is the least among those of
// its images under G that have P on a representative. Allocates nothing.
template <typename Cells>
bool least_of_class(const PuzzleTables<Cells>& tables, const FilledPiece<Cells>* pieces);
