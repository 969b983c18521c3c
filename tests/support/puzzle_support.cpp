/*
 * Builds the puzzles the tests run on, fixed and random, and counts their fillings by plain
 * exhaustive search. For a count, set_up derives the orientation table, the kinds of identical
 * pieces and the motions that keep the cells; fill then covers the first empty cell again and
 * again, and least_image reduces each filling to one representative of its class. Cells are found
 * by binary search, so a puzzle's cells must be sorted, as box_of and shape_of leave them, and
 * must start at 0 on each axis. The random makers take their choices from the caller's generator
 * alone, so one sequence of numbers gives one puzzle.
 */
#include "puzzle_support.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "pieces/orientations.h"

namespace {

// The one order for sorting cells and for searching them; a list sorted in another way would make
// lower_bound miss cells that are there.
bool cube_less(const Cube& a, const Cube& b) {
  return compare_cubes(a, b) < 0;
}

// The 48 signed axis permutations, as functions of a cube, with whether each is a rotation.
struct Turn {
  // Output coordinate i is input coordinate axis[i] times sign[i]: axis {1, 0, 2} with sign {-1,
  // 1, 1} takes (x, y, z) to (-y, x, z), a quarter turn about z.
  std::array<int32_t, 3> axis;
  std::array<int32_t, 3> sign;
  bool rotation;
  Cube operator()(const Cube& c) const {
    const int32_t v[3] = {c.x, c.y, c.z};
    return {sign[0] * v[axis[0]], sign[1] * v[axis[1]], sign[2] * v[axis[2]]};
  }
};

std::vector<Turn> all_turns() {
  std::vector<Turn> turns;
  // Starts in ascending order, so that next_permutation passes through all six orders before it
  // answers false.
  std::array<int32_t, 3> axes{0, 1, 2};
  do {
    // The even orders are 0 1 2, 1 2 0 and 2 0 1; the first two entries settle the third.
    const bool even = (axes[0] == 0 && axes[1] == 1) || (axes[0] == 1 && axes[1] == 2) ||
                      (axes[0] == 2 && axes[1] == 0);
    for (int32_t s = 0; s < 8; ++s) {
      // Bit i of s negates output coordinate i: s = 5 gives the signs -1, 1, -1.
      Turn t{axes, {1 - 2 * (s & 1), 1 - 2 * (s >> 1 & 1), 1 - 2 * (s >> 2 & 1)}, false};
      // A signed permutation is a rotation when its determinant is +1, that is, when the product
      // of its signs is positive for an even order and negative for an odd one. Swapping x and y
      // alone is a reflection; with one sign turned as well it is a rotation. This holds for 24 of
      // the 48.
      t.rotation = (t.sign[0] * t.sign[1] * t.sign[2] > 0) == even;
      turns.push_back(t);
    }
  } while (std::next_permutation(axes.begin(), axes.end()));
  return turns;
}

// The shape of some cubes, moved to the origin, as a normalized piece.
Piece normalized(const std::vector<Cube>& cubes) {
  // The cubes may come from anywhere in the shape, or have negative coordinates after a turn;
  // shapes go through here before they are compared with the orientation table.
  Piece piece(static_cast<int32_t>(cubes.size()));
  for (std::size_t k = 0; k < cubes.size(); ++k) *piece.cubes[k] = cubes[k];
  piece.normalize();
  return piece;
}

// What a count needs to know of a puzzle, worked out once by set_up and only read afterwards. A
// cell's index in `cells` is its number in the motions, in every piece_of_cell and in the
// fillings.
struct Setup {
  std::vector<Cube> cells;
  OrientationTableHolder table;
  // The number of the first piece with the same orientations: for an L, a domino, an L and a
  // domino the kinds are 0, 1, 0, 1.
  std::vector<int32_t> kind;  // by piece
  // The motions that carry the cells onto themselves, as permutations of the cell indices.
  std::vector<std::vector<int32_t>> motions;

  // The kind whose rotations hold this shape; -1 for none.
  int32_t kind_of_shape(const Piece& shape) const {
    // The first match is enough, since pieces of one kind have the same orientations and the same
    // kind number.
    for (int32_t p = 0; table.get()[p] != nullptr; ++p)
      for (int32_t o = 0; table.get()[p][o] != nullptr; ++o)
        if (compare_pieces(*table.get()[p][o], shape) == 0)
          return kind[static_cast<std::size_t>(p)];
    return -1;
  }
};

// The motion of some cubes, as a normalized piece.
Piece turned(const Piece& piece, const Turn& t) {
  std::vector<Cube> cubes;
  cubes.reserve(static_cast<std::size_t>(piece.count));
  for (int32_t k = 0; k < piece.count; ++k) cubes.push_back(t(*piece.cubes[k]));
  return normalized(cubes);
}

// Whether the motion carries the orientations of every kind onto those of a kind of as many
// pieces, so that it carries a filling onto a filling of the same pieces.
bool carries_kinds(const Setup& s, const Turn& t) {
  // A mirror motion turns a screw into the opposite screw. With one of each in the set the motion
  // stays; with two of one and one of the other the counts differ, and the mirrored filling would
  // need pieces the set does not have.
  std::map<int32_t, int32_t> pieces_of_kind;
  for (const int32_t kind : s.kind) ++pieces_of_kind[kind];
  for (std::size_t p = 0; p < s.kind.size(); ++p) {
    const PieceList own = s.table.get()[p];
    const int32_t onto = s.kind_of_shape(turned(*own[0], t));
    // Equal counts are not enough: the two lists must also be equally long, so that the
    // orientations of one kind can cover those of the other.
    if (onto < 0 || pieces_of_kind[onto] != pieces_of_kind[s.kind[p]] ||
        list_length(own) != list_length(s.table.get()[onto]))
      return false;
    // The first orientation does not speak for the rest when the table holds only some of the
    // rotations: a turn about x keeps a domino lying along x but stands up one lying along y.
    for (int32_t o = 0; own[o] != nullptr; ++o)
      if (s.kind_of_shape(turned(*own[o], t)) != onto) return false;
  }
  return true;
}

// The kinds are settled before the motions, because carries_kinds reads them. The cells must not
// be empty, must be sorted, and must have 0 as their least x, y and z; otherwise even the identity
// finds no permutation.
Setup set_up(const Puzzle& puzzle) {
  Setup s{puzzle.cells,
          OrientationTableHolder(make_orientation_table(puzzle.pieces.get(), puzzle.planar)),
          {},
          {}};
  const int32_t n = list_length(puzzle.pieces.get());
  for (int32_t p = 0; p < n; ++p) {
    // A piece is its own kind until an earlier equal one is found. The kind taken over is then
    // below p, which also ends the loop over q.
    int32_t kind = p;
    for (int32_t q = 0; q < p && kind == p; ++q) {
      // With lists of equal length, finding each orientation of p among those of q shows that both
      // hold the same shapes, in whatever order.
      bool same = list_length(s.table.get()[q]) == list_length(s.table.get()[p]);
      for (int32_t o = 0; same && s.table.get()[p][o] != nullptr; ++o) {
        bool found = false;
        for (int32_t r = 0; s.table.get()[q][r] != nullptr; ++r)
          found = found || compare_pieces(*s.table.get()[q][r], *s.table.get()[p][o]) == 0;
        same = found;
      }
      if (same) kind = s.kind[static_cast<std::size_t>(q)];
    }
    s.kind.push_back(kind);
  }
  for (const Turn& t : all_turns()) {
    // Mirror motions count only if the puzzle asks for them. A motion that would change the set of
    // pieces is dropped even if it keeps the cells, since it would lead to fillings of another
    // puzzle.
    if ((!t.rotation && !puzzle.mirror) || !carries_kinds(s, t)) continue;
    std::vector<Cube> image(s.cells.size());
    std::transform(s.cells.begin(), s.cells.end(), image.begin(), t);
    // A turn about the origin can make coordinates negative, so the image is moved back until its
    // least coordinates are 0. The half-turn about z takes a 3 x 3 x 1 box to x and y from -2 to
    // 0; subtracting the least, -2, gives 0 to 2 again.
    Cube least = image[0];
    for (const Cube& c : image)
      least = Cube(std::min(least.x, c.x), std::min(least.y, c.y), std::min(least.z, c.z));
    std::vector<int32_t> permutation;
    for (Cube c : image) {
      c.translate(-least.x, -least.y, -least.z);
      const auto at = std::lower_bound(s.cells.begin(), s.cells.end(), c, cube_less);
      // One cube outside the shape ends the loop, and the permutation stays too short to pass the
      // size test below.
      if (at == s.cells.end() || compare_cubes(*at, c) != 0) break;
      permutation.push_back(static_cast<int32_t>(at - s.cells.begin()));
    }
    // Entry k is the cell that cell k goes to. Different cells go to different cells, so full
    // length means that the shape is carried onto itself. Two turns may give the same permutation,
    // as the identity and the reflection in z do on a flat box; the repeat costs time but does not
    // change the least image.
    if (permutation.size() == s.cells.size()) s.motions.push_back(permutation);
  }
  return s;
}

// Names a filling by its class: for each motion it lists the moved pieces as pairs of kind and
// sorted cells, sorts that list, and keeps the least one. Fillings that a motion carries onto each
// other get the same result, and so do fillings that differ only in which of two identical pieces
// lies where. Every cell must have a piece number here; -1 would index outside the lists.
Filling least_image(const Setup& s, const std::vector<int32_t>& piece_of_cell) {
  Filling least;
  bool first = true;
  const std::size_t pieces = s.kind.size();
  for (const auto& motion : s.motions) {
    // The piece on cell k owns cell motion[k] after the motion.
    std::vector<std::vector<int32_t>> cells(pieces);
    for (std::size_t k = 0; k < piece_of_cell.size(); ++k)
      cells[static_cast<std::size_t>(piece_of_cell[k])].push_back(motion[k]);
    Filling image;
    for (auto& piece : cells) {
      std::sort(piece.begin(), piece.end());
      std::vector<Cube> cubes(piece.size());
      std::transform(piece.begin(), piece.end(), cubes.begin(),
                     [&s](int32_t k) { return s.cells[static_cast<std::size_t>(k)]; });
      // The kind is looked up from the moved shape, not taken from the piece, because a mirror
      // motion can change it: an L tetromino kept in its plane becomes a J.
      image.emplace_back(s.kind_of_shape(normalized(cubes)), piece);
    }
    // Sorting removes the piece numbers from the result, leaving only which kind covers which
    // cells.
    std::sort(image.begin(), image.end());
    // `least` starts empty, and an empty list sorts before any other, so the first image is taken
    // without comparing.
    if (first || image < least) least = image;
    first = false;
  }
  return least;
}

// Whether piece p is the lowest-numbered unused piece of its kind: identical pieces are tried
// only in number order, so a filling is met once, not once for each order of its identical
// pieces (which a shape of many dominoes has too many of).
bool first_free_of_kind(const Setup& s, const std::vector<bool>& used, std::size_t p) {
  // With kinds 0, 1, 0, 1 and only piece 0 placed, piece 2 may be tried, while piece 3 waits for
  // piece 1.
  for (std::size_t q = 0; q < p; ++q)
    if (!used[q] && s.kind[q] == s.kind[p]) return false;
  return true;
}

// Fills the first empty cell with every unused piece in every orientation, cube by cube.
void fill(const Setup& s, std::vector<int32_t>& piece_of_cell, std::vector<bool>& used,
          PlainCount& count) {
  // Cells before the first empty one are full, so the piece that covers it must do so with its own
  // first cube. That leaves one position to try for each orientation, and no filling is missed or
  // met twice.
  const auto empty = std::find(piece_of_cell.begin(), piece_of_cell.end(), -1);
  if (empty == piece_of_cell.end()) {
    // Fillings that are images of each other each add to `fillings`, while the set `classes` keeps
    // one entry for them all. Unused pieces are not looked for here, so the cubes of the pieces
    // must add up to the number of cells.
    ++count.fillings;
    count.classes.insert(least_image(s, piece_of_cell));
    return;
  }
  const Cube at = s.cells[static_cast<std::size_t>(empty - piece_of_cell.begin())];
  for (std::size_t p = 0; p < used.size(); ++p) {
    if (used[p] || !first_free_of_kind(s, used, p)) continue;
    for (int32_t o = 0; s.table.get()[p][o] != nullptr; ++o) {
      const Piece& shape = *s.table.get()[p][o];
      // The cells are collected first and written only once the whole piece fits, so giving up
      // halfway leaves nothing to undo.
      std::vector<std::size_t> covered;
      for (int32_t j = 0; j < shape.count; ++j) {
        Cube c = *shape.cubes[j];
        // Moves the orientation so that its cube 0 lands on the empty cell; this relies on the
        // cubes of a piece being in the same order as the cells.
        c.translate(at.x - shape.cubes[0]->x, at.y - shape.cubes[0]->y, at.z - shape.cubes[0]->z);
        const auto cell = std::lower_bound(s.cells.begin(), s.cells.end(), c, cube_less);
        if (cell == s.cells.end() || compare_cubes(*cell, c) != 0) break;
        const auto k = static_cast<std::size_t>(cell - s.cells.begin());
        if (piece_of_cell[k] != -1) break;
        covered.push_back(k);
      }
      // A short list means that some cube fell outside the shape or on a cell already taken.
      if (covered.size() != static_cast<std::size_t>(shape.count)) continue;
      for (const std::size_t k : covered) piece_of_cell[k] = static_cast<int32_t>(p);
      // The piece and its cells are marked before the recursion and released after it, so that the
      // next orientation starts from the same state as this one.
      used[p] = true;
      fill(s, piece_of_cell, used, count);
      used[p] = false;
      for (const std::size_t k : covered) piece_of_cell[k] = -1;
    }
  }
}

// Pieces as text for parse_piece_list: each cube is x.y.z, counted from 1, so that 2.1.1 lies one
// step along x from 1.1.1.
const char* const DOMINO = "{1.1.1, 2.1.1}";
const char* const MONOMINO = "{1.1.1}";
const char* const L_TROMINO = "{1.1.1, 2.1.1, 1.2.1}";
const char* const I_TROMINO = "{1.1.1, 2.1.1, 3.1.1}";
const char* const PLUS = "{2.1.1, 1.2.1, 2.2.1, 3.2.1, 2.3.1}";
// No rotation turns this piece into its mirror image, so a lone one rules out the mirror motions.
const char* const SCREW = "{1.1.1, 2.1.1, 2.2.1, 2.2.2}";
// A domino along z: the same shape as DOMINO when pieces turn freely, a different piece when they
// are kept in their plane.
const char* const STANDING_DOMINO = "{1.1.1, 1.1.2}";
// One-sided tetrominoes: L and J, S and Z are mirror images of each other in the plane.
const char* const L_TETROMINO = "{1.1.1, 1.2.1, 1.3.1, 2.1.1}";
const char* const J_TETROMINO = "{1.1.1, 2.1.1, 2.2.1, 2.3.1}";
const char* const S_TETROMINO = "{1.1.1, 2.1.1, 2.2.1, 3.2.1}";
const char* const Z_TETROMINO = "{2.1.1, 3.1.1, 1.2.1, 2.2.1}";
const char* const T_TETROMINO = "{1.1.1, 2.1.1, 3.1.1, 2.2.1}";
const char* const O_TETROMINO = "{1.1.1, 2.1.1, 1.2.1, 2.2.1}";
const char* const I_TETROMINO = "{1.1.1, 2.1.1, 3.1.1, 4.1.1}";

// Joins piece texts into one list; no pieces give "{}".
std::string list_of(const std::vector<std::string>& pieces) {
  std::string text = "{";
  for (std::size_t i = 0; i < pieces.size(); ++i) text += (i > 0 ? ", " : "") + pieces[i];
  return text + "}";
}

// Erasing keeps the order of the remaining cells, so a sorted shape stays sorted. Holes that are
// not among the cells change nothing, and the cells are not moved back to 0.
std::vector<Cube> without(std::vector<Cube> cells, const std::vector<Cube>& holes) {
  std::erase_if(cells, [&](const Cube& c) {
    return std::any_of(holes.begin(), holes.end(),
                       [&](const Cube& h) { return compare_cubes(c, h) == 0; });
  });
  return cells;
}

// A centre cube with three arms of four along +x, +y and +z: 13 cells in a 5 x 5 x 5 bounding
// box, which no 64-bit box word holds.
std::vector<Cube> tripod() {
  // The arms are added side by side, out of scan order, so shape_of must sort the cells at the
  // end.
  std::vector<Cube> cells{Cube(0, 0, 0)};
  for (int32_t k = 1; k <= 4; ++k) {
    cells.emplace_back(k, 0, 0);
    cells.emplace_back(0, k, 0);
    cells.emplace_back(0, 0, k);
  }
  return shape_of(cells);
}

// The brace-list text of pieces given by their cubes (coordinates from 0).
std::string piece_list_text(const std::vector<std::vector<Cube>>& pieces) {
  std::string text = "{";
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    text += p > 0 ? ", {" : "{";
    for (std::size_t k = 0; k < pieces[p].size(); ++k) {
      const Cube& c = pieces[p][k];
      // The text counts from 1, so cube (0, 0, 0) is written 1.1.1.
      text += (k > 0 ? ", " : "") + std::to_string(c.x + 1) + "." + std::to_string(c.y + 1) + "." +
              std::to_string(c.z + 1);
    }
    text += "}";
  }
  return text + "}";
}

}  // namespace

// Each case gives a name, the pieces, the cells, whether mirror motions count and, in the later
// ones, whether the pieces stay in their plane. A new case needs sorted cells starting at 0 and
// pieces whose cubes add up to them: the box with two holes has 18 - 2 = 16 cells for 3 + 3 + 2 +
// 3 + 2 + 1 + 2 cubes.
std::vector<PuzzleCase> fixed_puzzles() {
  return {
      {"soma", puzzle_file("soma.txt"), box_of(3, 3, 3), false},
      {"soma with mirror images", puzzle_file("soma.txt"), box_of(3, 3, 3), true},
      {"tetracubes 2x2x8", puzzle_file("tetracubes.txt"), box_of(2, 2, 8), false},
      {"tetracubes 2x2x8 with mirror images", puzzle_file("tetracubes.txt"), box_of(2, 2, 8), true},
      {"four identical dominoes, no piece alone", list_of({DOMINO, DOMINO, DOMINO, DOMINO}),
       box_of(2, 2, 2), false},
      {"three dominoes in a flat box", list_of({DOMINO, DOMINO, DOMINO}), box_of(3, 2, 1), true},
      // Flat boxes where the region cut still meets children with three pieces left in them.
      {"five pieces in a flat box", list_of({L_TROMINO, DOMINO, L_TROMINO, DOMINO, DOMINO}),
       box_of(4, 3, 1), false},
      {"six pieces in a flat box with mirror images",
       list_of({L_TROMINO, I_TROMINO, DOMINO, L_TROMINO, DOMINO, DOMINO}), box_of(5, 3, 1), true},
      {"a plus that every turn of the square keeps",
       list_of({MONOMINO, PLUS, MONOMINO, MONOMINO, MONOMINO}), box_of(3, 3, 1), false},
      {"an L tromino that a half-turn keeps",
       list_of({MONOMINO, L_TROMINO, MONOMINO, MONOMINO, MONOMINO, MONOMINO}), box_of(2, 2, 2),
       true},
      {"a ring around a hole", list_of({L_TROMINO, DOMINO, L_TROMINO}),
       without(box_of(3, 3, 1), {Cube(1, 1, 0)}), false},
      {"a box with two holes",
       list_of({L_TROMINO, I_TROMINO, DOMINO, L_TROMINO, DOMINO, MONOMINO, DOMINO}),
       without(box_of(3, 3, 2), {Cube(1, 1, 0), Cube(1, 1, 1)}), true},
      {"a block and a square apart, no piece of one cube",
       list_of({L_TROMINO, DOMINO, L_TROMINO, DOMINO}),
       shape_of(without(box_of(6, 2, 1), {Cube(3, 0, 0), Cube(3, 1, 0)})), false},
      {"dominoes in three parts of a shape", list_of({DOMINO, DOMINO, DOMINO, DOMINO, DOMINO}),
       shape_of(
           without(box_of(7, 2, 1), {Cube(2, 0, 0), Cube(2, 1, 0), Cube(4, 0, 0), Cube(4, 1, 0)})),
       false},
      {"two separate squares", list_of({DOMINO, L_TROMINO, DOMINO, MONOMINO}),
       shape_of(without(box_of(5, 2, 1), {Cube(2, 0, 0), Cube(2, 1, 0)})), false},
      {"a tripod wider than a box word",
       list_of({DOMINO, DOMINO, "{1.1.1, 2.1.1, 3.1.1, 4.1.1, 5.1.1}", DOMINO, DOMINO}), tripod(),
       false},
      {"a piece of two cubes apart", list_of({"{1.1.1, 3.1.1}", MONOMINO, L_TROMINO}),
       box_of(3, 2, 1), false},
      {"dominoes at the far corners of a flat box of 64 cells", list_of({DOMINO, DOMINO}),
       shape_of({Cube(0, 0, 0), Cube(1, 0, 0), Cube(6, 7, 0), Cube(7, 7, 0)}), false},
      {"dominoes at the ends of a row of 64 cells", list_of({DOMINO, DOMINO}),
       shape_of({Cube(0, 0, 0), Cube(1, 0, 0), Cube(62, 0, 0), Cube(63, 0, 0)}), false},
      {"a lone screw, whose mirror image is not in the set", list_of({SCREW}),
       shape_of({Cube(0, 0, 0), Cube(1, 0, 0), Cube(1, 1, 0), Cube(1, 1, 1)}), true},
      {"one-sided L and J, each the other turned over, kept in their plane",
       list_of({L_TETROMINO, DOMINO, J_TETROMINO, DOMINO}), box_of(4, 3, 1), false, true},
      {"one-sided L and J in their plane with mirror images",
       list_of({L_TETROMINO, DOMINO, J_TETROMINO, DOMINO}), box_of(4, 3, 1), true, true},
      {"two L without their mirror images, kept in their plane",
       list_of({L_TETROMINO, DOMINO, L_TETROMINO, DOMINO}), box_of(4, 3, 1), true, true},
      {"two L and two J in their plane",
       list_of({J_TETROMINO, L_TETROMINO, J_TETROMINO, L_TETROMINO}), box_of(4, 4, 1), false, true},
      {"S, Z, T and O in their plane",
       list_of({S_TETROMINO, T_TETROMINO, Z_TETROMINO, O_TETROMINO}), box_of(4, 4, 1), true, true},
      {"the seven one-sided tetrominoes, which cannot fill 4x7",
       list_of({I_TETROMINO, O_TETROMINO, T_TETROMINO, S_TETROMINO, Z_TETROMINO, L_TETROMINO,
                J_TETROMINO}),
       box_of(4, 7, 1), false, true},
      {"a screw keeping its up and down in a cube", list_of({SCREW, L_TROMINO, MONOMINO}),
       box_of(2, 2, 2), true, true},
      {"dominoes lying and standing in a cube, which no turn of its axes keeps",
       list_of({DOMINO, STANDING_DOMINO, DOMINO, STANDING_DOMINO}), box_of(2, 2, 2), false, true},
      {"dominoes lying in a cube of two layers", list_of({DOMINO, DOMINO, DOMINO, DOMINO}),
       box_of(2, 2, 2), true, true},
  };
}

namespace {

const char* const L_PENTOMINO = "{1.1.1, 2.1.1, 3.1.1, 4.1.1, 1.2.1}";
// Pieces of 8 and 16 cubes, with which large boxes need few pieces: 3 bricks and 14 blocks make 48
// + 112 = 160 cells, 2 bricks and 28 blocks make 32 + 224 = 256.
const char* const BLOCK = "{1.1.1, 2.1.1, 1.2.1, 2.2.1, 1.1.2, 2.1.2, 1.2.2, 2.2.2}";
const char* const BRICK =
    "{1.1.1, 2.1.1, 1.2.1, 2.2.1, 1.1.2, 2.1.2, 1.2.2, 2.2.2, "
    "1.1.3, 2.1.3, 1.2.3, 2.2.3, 1.1.4, 2.1.4, 1.2.4, 2.2.4}";

std::vector<std::string> copies(const char* piece, int32_t count) {
  // Braces would read as a list of strings.
  const auto n = static_cast<std::size_t>(count);
  return std::vector<std::string>(n, piece);  // NOLINT(modernize-return-braced-init-list)
}

// `a` is a copy, so the caller's list stays as it was.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two 3 x 12 slabs four layers apart: 72 cells in a bounding box of 180.
std::vector<Cube> two_slabs() {
  std::vector<Cube> cells = box_of(3, 12, 1);
  // A second box is the source because appending may move the storage of `cells`, which therefore
  // cannot be read and extended in the same pass.
  const std::vector<Cube> slab = box_of(3, 12, 1);
  std::transform(slab.begin(), slab.end(), std::back_inserter(cells),
                 [](const Cube& c) { return Cube(c.x, c.y, 4); });
  return shape_of(cells);
}

}  // namespace

// Each shape here has more than 64 cells, from 65 up to 256, so one 64-bit word has no bit for
// every cell. The cubes of the pieces again add up to the cells: 3 + 2 + 13 * 5 = 70 for the 5 x
// 14 box.
std::vector<PuzzleCase> wide_puzzles() {
  return {
      {"sixty-five cubes in a flat box", list_of(copies(MONOMINO, 65)), box_of(5, 13, 1), false},
      {"I trominoes in a box more than a layer thick", list_of(copies(I_TROMINO, 22)),
       box_of(2, 3, 11), false},
      {"I trominoes in a thick box with mirror images", list_of(copies(I_TROMINO, 22)),
       box_of(2, 3, 11), true},
      {"an L tromino, a domino and L pentominoes in a flat box",
       list_of(joined({L_TROMINO, DOMINO}, copies(L_PENTOMINO, 13))), box_of(5, 14, 1), false},
      {"the same pentominoes, tromino and domino kept in their plane",
       list_of(joined({L_TROMINO, DOMINO}, copies(L_PENTOMINO, 13))), box_of(5, 14, 1), false,
       true},
      {"the same pentominoes, tromino and domino kept in their plane, with mirror images",
       list_of(joined({L_TROMINO, DOMINO}, copies(L_PENTOMINO, 13))), box_of(5, 14, 1), true, true},
      {"L pentominoes in a square with its centre left out", list_of(copies(L_PENTOMINO, 16)),
       without(box_of(9, 9, 1), {Cube(4, 4, 0)}), false},
      {"I trominoes in two slabs apart, wider than a box", list_of(copies(I_TROMINO, 24)),
       two_slabs(), false},
      {"bricks and blocks in a box of three words",
       list_of(joined(copies(BRICK, 3), copies(BLOCK, 14))), box_of(4, 4, 10), false},
      {"bricks and blocks in a box of four words, 256 cells",
       list_of(joined(copies(BRICK, 2), copies(BLOCK, 28))), box_of(4, 8, 8), false},
  };
}

// x runs fastest and z slowest, the scan order that the binary searches count on: a 2 x 2 x 1 box
// gives (0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0). A size of 0 gives no cells.
std::vector<Cube> box_of(int32_t x, int32_t y, int32_t z) {
  std::vector<Cube> cells;
  for (int32_t k = 0; k < z; ++k)
    for (int32_t j = 0; j < y; ++j)
      for (int32_t i = 0; i < x; ++i) cells.emplace_back(i, j, k);
  return cells;
}

// Only sorts: repeated cells stay, and the shape is not moved to 0.
std::vector<Cube> shape_of(std::vector<Cube> cells) {
  std::sort(cells.begin(), cells.end(), cube_less);
  return cells;
}

// The cells are taken as they are given, neither sorted nor moved, so the caller must pass them in
// scan order.
Puzzle make_puzzle(const std::string& piece_text, const std::vector<Cube>& cells, bool mirror,
                   bool planar) {
  std::string text;
  std::istringstream lines(piece_text);
  // Drops what follows a '#' on each line; without one, find answers npos and the line stays
  // whole. The space put in place of the line break keeps the end of one line from running into
  // the start of the next.
  for (std::string line; std::getline(lines, line);) text += line.substr(0, line.find('#')) + ' ';
  return Puzzle{PieceListHolder(parse_piece_list(text.c_str())), cells, mirror, planar};
}

namespace {

// A file that cannot be opened gives an empty text, not an error.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The directory comes from a macro that the build has to define; the name is appended as it is,
// with its extension.
std::string puzzle_file(const std::string& name) {
  return file_text(std::string(KELM_PUZZLE_DATA) + "/" + name);
}

// As puzzle_file, from a directory with a macro of its own.
std::string regression_file(const std::string& name) {
  return file_text(std::string(KELM_REGRESSION_DATA) + "/" + name);
}

// Tries every placement, so the time grows steeply with the number of pieces and cells.
PlainCount plain_count(const Puzzle& puzzle) {
  const Setup s = set_up(puzzle);
  PlainCount count;
  // -1 marks an empty cell, which is what fill looks for.
  std::vector<int32_t> piece_of_cell(s.cells.size(), -1);
  std::vector<bool> used(s.kind.size(), false);
  fill(s, piece_of_cell, used, count);
  return count;
}

// The vector gives, for each cell in the order of the puzzle's cells, the number of its piece in
// the puzzle's list. The result can be looked up among the classes of plain_count. The whole setup
// is built anew on each call.
Filling class_of(const Puzzle& puzzle, const std::vector<int32_t>& piece_of_cell) {
  return least_image(set_up(puzzle), piece_of_cell);
}

std::string random_puzzle(const std::function<uint32_t()>& random, std::vector<Cube>& cells) {
  // Numbers the cells of a 3 x 3 x 3 grid from 0 to 26; the centre (1, 1, 1) is 13.
  const auto index = [](const Cube& c) { return c.x + 3 * c.y + 9 * c.z; };
  const int32_t steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each cell of the grid has at least three neighbours inside it, so the result is never empty
  // and can be used as a modulus.
  const auto neighbours = [&](const Cube& c) {
    std::vector<Cube> near;
    for (const auto& step : steps) {
      Cube n = c;
      n.translate(step[0], step[1], step[2]);
      if (n.x >= 0 && n.x < 3 && n.y >= 0 && n.y < 3 && n.z >= 0 && n.z < 3) near.push_back(n);
    }
    return near;
  };
  // 4 to 10 cells, well under the 27 of the grid, so there is room to grow until the size is
  // reached.
  const auto size = static_cast<std::size_t>(4 + random() % 7);
  std::vector<int32_t> owner(27, -2);  // -2 outside the shape, -1 in it but in no piece yet
  std::vector<Cube> shape{Cube(1, 1, 1)};
  owner[static_cast<std::size_t>(index(shape[0]))] = -1;
  // Each new cell touches one already in the shape, which keeps the shape connected. A draw that
  // hits a taken cell is simply repeated.
  while (shape.size() < size) {
    const auto near = neighbours(shape[random() % shape.size()]);
    const Cube next = near[random() % near.size()];
    if (owner[static_cast<std::size_t>(index(next))] != -2) continue;
    owner[static_cast<std::size_t>(index(next))] = -1;
    shape.push_back(next);
  }
  std::vector<std::vector<Cube>> pieces;
  // Every cell not yet in a piece starts one, so the pieces together cover the shape exactly and
  // the puzzle has at least one filling.
  for (const Cube& seed : shape) {
    if (owner[static_cast<std::size_t>(index(seed))] != -1) continue;
    std::vector<Cube> piece{seed};
    owner[static_cast<std::size_t>(index(seed))] = static_cast<int32_t>(pieces.size());
    const auto want = static_cast<std::size_t>(1 + random() % 4);
    // A piece can be walled in before it reaches its size; the limit on tries then leaves it
    // smaller.
    for (int32_t tries = 0; piece.size() < want && tries < 20; ++tries) {
      const auto near = neighbours(piece[random() % piece.size()]);
      const Cube next = near[random() % near.size()];
      if (owner[static_cast<std::size_t>(index(next))] != -1) continue;
      owner[static_cast<std::size_t>(index(next))] = static_cast<int32_t>(pieces.size());
      piece.push_back(next);
    }
    pieces.push_back(piece);
  }
  // Shuffles the pieces, so that their order in the list does not follow the cut. Position p - 1
  // is swapped with one of 0 to p - 1; the last one left needs no swap.
  for (std::size_t p = pieces.size(); p > 1; --p) std::swap(pieces[p - 1], pieces[random() % p]);
  Cube least = shape[0];
  for (const Cube& c : shape)
    least = Cube(std::min(least.x, c.x), std::min(least.y, c.y), std::min(least.z, c.z));
  // Only the cells are moved to 0 and sorted, as set_up needs them. The pieces keep their grid
  // coordinates, which are never negative.
  cells.clear();
  for (Cube c : shape) {
    c.translate(-least.x, -least.y, -least.z);
    cells.push_back(c);
  }
  cells = shape_of(cells);
  return piece_list_text(pieces);
}

namespace {

// Cuts the cells (x < width, y < height of a flat grid) marked -1 in `owner` into random
// connected pieces of one to five cells, numbered from `first` in `owner`; answers the count.
int32_t cut_flat(const std::function<uint32_t()>& random, int32_t width, int32_t height,
                 std::vector<int32_t>& owner, int32_t first) {
  const auto at = [width](int32_t x, int32_t y) {
    return static_cast<std::size_t>(x) +
           static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
  };
  const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  int32_t next = first;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Passes over cells that already have a number and those marked -2, which lie outside this
      // cut.
      if (owner[at(x, y)] != -1) continue;
      std::vector<std::pair<int32_t, int32_t>> piece{{x, y}};
      owner[at(x, y)] = next;
      // Aims at four or five cells; a piece that is shut in, or runs out of tries, stays smaller,
      // down to a single cell.
      const auto want = static_cast<std::size_t>(4 + random() % 2);
      for (int32_t tries = 0; piece.size() < want && tries < 30; ++tries) {
        const auto [px, py] = piece[random() % piece.size()];
        const auto& step = steps[random() % 4];
        const int32_t nx = px + step[0];
        const int32_t ny = py + step[1];
        if (nx < 0 || nx >= width || ny < 0 || ny >= height || owner[at(nx, ny)] != -1) continue;
        owner[at(nx, ny)] = next;
        piece.emplace_back(nx, ny);
      }
      ++next;
    }
  return next - first;
}

}  // namespace

std::string random_flat_puzzle(const std::function<uint32_t()>& random, std::vector<Cube>& cells) {
  constexpr int32_t SIZES[][2] = {{4, 5}, {4, 6}, {6, 4}, {4, 7}, {6, 5}, {8, 3}};
  const auto& size = SIZES[random() % std::size(SIZES)];
  const int32_t width = size[0];
  const int32_t height = size[1];
  // Every width in SIZES is even, so the two halves are equally wide and can be images of each
  // other.
  const int32_t half = width / 2;
  const auto at = [width](int32_t x, int32_t y) {
    return static_cast<std::size_t>(x) +
           static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
  };
  // Cut again while more than one piece is under three cubes: many small pieces, repeated, make
  // fillings that no plain count ends.
  std::map<int32_t, std::vector<Cube>> pieces;
  // Starts at 2 only to enter the loop; one small piece is accepted, two or more are not.
  for (std::size_t small = 2; small > 1;) {
    // The right half, x >= half, is out of the first cut.
    std::vector<int32_t> owner(static_cast<std::size_t>(width * height), -1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = half; x < width; ++x) owner[at(x, y)] = -2;
    const int32_t left = cut_flat(random, width, height, owner, 0);
    // Chooses the right half: 0 mirrors the left one, 1 gives it a half-turn, 2 cuts it on its
    // own.
    const uint32_t right = random() % 3;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = half; x < width; ++x) {
        // Both read from the left half, which this loop does not write. In a 4 x 5 box, cell (3,
        // 0) takes its piece from (0, 0) when mirrored and from (0, 4) when turned.
        const int32_t mirrored = owner[at(width - 1 - x, y)];
        const int32_t turned = owner[at(width - 1 - x, height - 1 - y)];
        // Adding `left` keeps the numbers apart: with three pieces on the left, 0 to 2, the copies
        // are 3 to 5. The -1 opens the right half to the second cut.
        owner[at(x, y)] = right == 0 ? left + mirrored : right == 1 ? left + turned : -1;
      }
    if (right == 2) cut_flat(random, width, height, owner, left);
    pieces.clear();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pieces[owner[at(x, y)]].emplace_back(x, y, 0);
    small = static_cast<std::size_t>(std::count_if(
        pieces.begin(), pieces.end(), [](const auto& piece) { return piece.second.size() < 3; }));
  }
  std::vector<std::vector<Cube>> order;
  for (auto& [number, cubes] : pieces) {
    // Turning within a square of the longer side keeps both coordinates from 0 to side - 1, so the
    // text never gets a number below 1. These are rotations, never reflections, so an L does not
    // become a J.
    const int32_t side = std::max(width, height);
    for (uint32_t turn = random() % 4; turn > 0; --turn)
      std::transform(cubes.begin(), cubes.end(), cubes.begin(),
                     [side](const Cube& c) { return Cube(side - 1 - c.y, c.x, 0); });
    order.push_back(cubes);
  }
  for (std::size_t p = order.size(); p > 1; --p) std::swap(order[p - 1], order[random() % p]);
  cells = box_of(width, height, 1);
  return piece_list_text(order);
}

namespace {

// Piece text of cubes, one-based.
std::string piece_text(const std::vector<Cube>& cubes) {
  // Writes one piece without the outer braces of a list, which list_of adds.
  std::string text = "{";
  for (std::size_t k = 0; k < cubes.size(); ++k) {
    const Cube& c = cubes[k];
    text += (k > 0 ? ", " : "") + std::to_string(c.x + 1) + "." + std::to_string(c.y + 1) + "." +
            std::to_string(c.z + 1);
  }
  return text + "}";
}

// The X x Y x Z box cut into random face-connected pieces of `least` to `most` cubes (the first
// of `first` cubes), in a random order: each grown from the first cell not yet cut, towards
// random free neighbours; a piece left smaller than `least` is joined to a neighbouring one.
std::string cut_box(const std::function<uint32_t()>& random, int32_t x, int32_t y, int32_t z,
                    int32_t least, int32_t most, int32_t first) {
  const std::vector<Cube> cells = box_of(x, y, z);
  // The index of a cube equals its position in `cells`, since box_of runs through x first, then y,
  // then z.
  const auto index = [x, y](const Cube& c) {
    const int32_t at = c.x + x * (c.y + y * c.z);
    return static_cast<std::size_t>(at);
  };
  const auto inside = [x, y, z](const Cube& c) {
    return c.x >= 0 && c.x < x && c.y >= 0 && c.y < y && c.z >= 0 && c.z < z;
  };
  const int32_t steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<int32_t> owner(cells.size(), -1);
  std::vector<std::vector<Cube>> pieces;
  for (const Cube& seed : cells) {
    if (owner[index(seed)] >= 0) continue;
    const auto number = static_cast<int32_t>(pieces.size());
    std::vector<Cube> piece{seed};
    owner[index(seed)] = number;
    // `most` must not be less than `least`: the modulus is the number of sizes to choose from, so
    // 3 to 5 gives least + random() % 3.
    const std::size_t want =
        pieces.empty()
            ? static_cast<std::size_t>(first)
            : static_cast<std::size_t>(least) + random() % static_cast<uint32_t>(most - least + 1);
    for (int32_t tries = 0; piece.size() < want && tries < 40; ++tries) {
      Cube next = piece[random() % piece.size()];
      const auto& step = steps[random() % 6];
      next.translate(step[0], step[1], step[2]);
      if (!inside(next) || owner[index(next)] >= 0) continue;
      owner[index(next)] = number;
      piece.push_back(next);
    }
    pieces.push_back(piece);
  }
  // Joining may take a piece past `most`: with sizes 3 to 5, a leftover of two cubes joined to a
  // piece of five makes seven.
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (pieces[p].size() >= static_cast<std::size_t>(least) || pieces[p].empty()) continue;
    for (const auto& step : steps) {
      Cube next = pieces[p][0];
      next.translate(step[0], step[1], step[2]);
      if (!inside(next)) continue;
      auto& other = pieces[static_cast<std::size_t>(owner[index(next)])];
      // The step may lead to another cube of the same piece; joining a piece to itself and then
      // clearing it would lose its cubes.
      if (&other == &pieces[p]) continue;
      // The owners are updated too, so that a later small piece next to these cubes finds the list
      // they are in now.
      for (const Cube& c : pieces[p]) owner[index(c)] = owner[index(next)];
      other.insert(other.end(), pieces[p].begin(), pieces[p].end());
      pieces[p].clear();
      break;
    }
  }
  // Emptied pieces are removed only after all joins, because the owners are positions in this
  // list.
  std::erase_if(pieces, [](const std::vector<Cube>& piece) { return piece.empty(); });
  for (std::size_t p = pieces.size(); p > 1; --p) std::swap(pieces[p - 1], pieces[random() % p]);
  std::vector<std::string> texts(pieces.size());
  std::transform(pieces.begin(), pieces.end(), texts.begin(), piece_text);
  return list_of(texts);
}

// A set of the Soma pieces and the other tetracubes, with repeats, that fills its box.
RandomPuzzle soma_like(const std::function<uint32_t()>& random) {
  // V; then the tetracubes L, T, Z, the two screws (mirror images), the branch, I and O.
  const std::string v = "{1.1.1, 2.1.1, 1.2.1}";
  // The order matters: the draws below pick the screws as entries 3 and 4, and a box allows only
  // the first `kinds` entries.
  const std::string tetracubes[] = {"{1.1.1, 2.1.1, 3.1.1, 1.2.1}", "{1.1.1, 2.1.1, 3.1.1, 2.2.1}",
                                    "{1.1.1, 2.1.1, 2.2.1, 3.2.1}", "{1.2.1, 1.1.1, 2.1.1, 2.1.2}",
                                    "{2.1.1, 1.1.1, 1.2.1, 1.2.2}", "{1.1.1, 2.1.1, 1.2.1, 1.1.2}",
                                    "{1.1.1, 2.1.1, 3.1.1, 4.1.1}", "{1.1.1, 2.1.1, 1.2.1, 2.2.1}"};
  const struct {
    int32_t x, y, z;
    bool with_v;
    uint32_t kinds;  // of the tetracubes, the first `kinds` (the I needs a side of four)
  } boxes[] = {{3, 3, 3, true, 6}, {2, 3, 4, false, 8}, {2, 2, 4, false, 8}, {2, 2, 5, false, 8}};
  const auto& box = boxes[random() % std::size(boxes)];
  std::vector<std::string> pieces;
  if (box.with_v) pieces.push_back(v);
  // Often both screws, or one of them twice: mirror pairs of equal and of unequal counts.
  const uint32_t pair = random() % 3;
  if (pair == 1) pieces.insert(pieces.end(), {tetracubes[3], tetracubes[4]});
  if (pair == 2) pieces.insert(pieces.end(), 2, tetracubes[3 + random() % 2]);
  // The V has three cubes, hence the 1 taken off: with it, seven pieces make 7 * 4 - 1 = 27, the 3
  // x 3 x 3 box. The other boxes hold 24, 16 and 20 cells, multiples of four, so the volume is met
  // exactly. Only the volume is matched; the pieces are drawn, not cut from the box, so a filling
  // need not exist.
  while (static_cast<int32_t>(pieces.size()) * 4 - (box.with_v ? 1 : 0) < box.x * box.y * box.z)
    pieces.push_back(tetracubes[random() % box.kinds]);
  for (std::size_t p = pieces.size(); p > 1; --p) std::swap(pieces[p - 1], pieces[random() % p]);
  return {list_of(pieces), box_of(box.x, box.y, box.z), random() % 4 != 0};
}

}  // namespace

RandomPuzzle random_wide_puzzle(const std::function<uint32_t()>& random) {
  // Of the eight values, three give a flat box, two a solid one, two a soma-like set and one a
  // small random shape.
  const uint32_t family = random() % 8;
  if (family < 3) {
    // A flat box of 20 to 30 cells, mostly without mirroring (which tests every solution), cut
    // into small pieces after a large one: kinds of several pieces of one size, and a large piece
    // alone of its kind for P. In half of them no piece but the first has more than three cubes,
    // and the box at most 24 cells (more make counts of hundreds of thousands).
    const int32_t most = random() % 2 == 0 ? 3 : static_cast<int32_t>(3 + random() % 3);
    const int32_t largest = most == 3 ? 24 : 30;
    const auto x = static_cast<int32_t>(2 + random() % 5);
    // Rounds 20 / x up, so the box has at least 20 cells: x = 3 gives 7, for 21 cells.
    const int32_t shortest = (20 + x - 1) / x;
    // The number of heights that stay within `largest`, at least 1 so that it can be a modulus.
    // For x = 3 and 24 cells it is 8 - 7 + 1 = 2, which makes y 7 or 8.
    const auto more = static_cast<uint32_t>(std::max(largest / x - shortest + 1, 1));
    const int32_t y = shortest + static_cast<int32_t>(random() % more);
    const auto first = static_cast<int32_t>(4 + random() % 2);
    return {cut_box(random, x, y, 1, 2, most, first), box_of(x, y, 1), random() % 4 == 0};
  }
  if (family < 5) {  // a solid box
    const int32_t sizes[][3] = {{2, 2, 3}, {2, 3, 3}, {2, 2, 5}, {2, 3, 4}, {3, 3, 3}, {2, 2, 6}};
    const auto& size = sizes[random() % std::size(sizes)];
    // Values in braces are evaluated from left to right, so the cut takes its random numbers
    // before the mirror flag does.
    return {cut_box(random, size[0], size[1], size[2], 3, 5, 5), box_of(size[0], size[1], size[2]),
            random() % 2 == 0};
  }
  if (family < 7) return soma_like(random);
  RandomPuzzle small;
  small.pieces = random_puzzle(random, small.cells);
  small.mirror = random() % 2 == 0;
  return small;
}
