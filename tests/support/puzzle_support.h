#pragma once

// Helpers of the tests of the general puzzle engine: puzzles from piece text and cells, and the
// plain count of every filling, divided into classes, that the engine is checked against. The
// plain count shares nothing with the engine but the piece and orientation code.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pieces/puzzle.h"

// The cells of the box X x Y x Z in scan order.
std::vector<Cube> box_of(int32_t x, int32_t y, int32_t z);
// Cells in any order, sorted into scan order.
std::vector<Cube> shape_of(std::vector<Cube> cells);
// A puzzle of brace-list piece text (a '#' starts a comment that runs to the line end).
Puzzle make_puzzle(const std::string& piece_text, const std::vector<Cube>& cells,
                   bool mirror = false, bool planar = false);
// The text of a piece file of puzzles/.
std::string puzzle_file(const std::string& name);
// The text of a piece file of tests/data/regressions/: one puzzle a fault once found, its box and
// count on its first line.
std::string regression_file(const std::string& name);

// A named puzzle of the tables the engine is checked on.
struct PuzzleCase {
  const char* name;
  std::string pieces;
  std::vector<Cube> cells;
  bool mirror;
  bool planar = false;
};

// Small puzzles that each exercise a case of the engine: identical pieces, no piece alone of its
// kind, solutions that are their own turn, holes, -mirror, a shape in two parts, a shape wider
// than a box word, a piece of cubes apart, a lone piece whose mirror image is not in the set;
// and pieces kept in their plane: one-sided pieces with and without their mirror images, alone
// and repeated, flat and in a thicker box.
std::vector<PuzzleCase> fixed_puzzles();

// Small puzzles of more than 64 cells, whose plain count is still quick: up to 256 cells and more
// pieces than 64, flat and thick boxes, holes, a shape wider than its box, -mirror, -planar.
std::vector<PuzzleCase> wide_puzzles();

// A filling without labels of identical pieces: each piece as (its kind, its cell indices).
using Filling = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// What the plain count found: every filling (identical pieces not told apart: a filling with m
// identical pieces of one kind comes once, not m! times), and the classes: the least image of
// each filling under every motion (the rotations, and with `mirror` the improper ones too) that
// carries the cells onto themselves and the orientations of every kind onto those of a kind of as
// many pieces, identical pieces made one.
struct PlainCount {
  uint64_t fillings = 0;
  std::set<Filling> classes;
};
PlainCount plain_count(const Puzzle& puzzle);

// The class of one filling of the puzzle, given as the piece number of every cell, in the terms
// of plain_count.
Filling class_of(const Puzzle& puzzle, const std::vector<int32_t>& piece_of_cell);

// A small random puzzle that has a solution, as piece text, and its cells: a connected shape of 4
// to 10 cells in a 3 x 3 x 3 room, cut into random connected pieces of one to four cubes, in a
// random order. `random` gives the numbers it is made from.
std::string random_puzzle(const std::function<uint32_t()>& random, std::vector<Cube>& cells);

// A random puzzle large enough to reach every technique of the count, of one of four families
// drawn first: a flat box of 20 to 30 cells cut into random connected pieces of two to five
// cubes, and a solid box of 12 to 27 cells into pieces of three to five (so that small pieces
// repeat, and in the solid boxes mirror pairs come); a set of the Soma pieces and the other
// tetracubes with repeats that fills its box, often with both screws (a mirror pair) or one of
// them twice (a pair of unequal counts); and random_puzzle's small one. Whether mirror images
// count as one is drawn too. Every puzzle but some of the Soma-like sets has a solution.
struct RandomPuzzle {
  std::string pieces;
  std::vector<Cube> cells;
  bool mirror = false;
};
RandomPuzzle random_wide_puzzle(const std::function<uint32_t()>& random);
// A random flat puzzle that has a solution, for pieces kept in their plane: a box of 20 to 30
// cells one layer thick, its left half cut into random connected pieces of one to five cubes,
// its right half cut as the left one mirrored (mirror pairs), turned half round (repeated
// pieces) or cut anew, each piece then given a random quarter turn about z, in a random order.
std::string random_flat_puzzle(const std::function<uint32_t()>& random, std::vector<Cube>& cells);
