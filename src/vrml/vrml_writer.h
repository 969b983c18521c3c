#pragma once

#include <cstdint>
#include <ostream>

#include "pieces/orientations.h"

// Writes a PieceList as a VRML 1.0 ASCII scene: a fixed header, a transform that stands the
// pieces' z axis upright, a white-background hint, then one figure per piece in list order. A
// figure is a material, coloured by an even spread of hues over the list, and one block per cube
// in the order the piece holds them; a cube is drawn as a frame joining its outer edges to those
// of a smaller cube with the same centre. The text is the file format: every literal, blank and
// line break is fixed. Lines end in one '\n'; nothing is flushed, and the stream is the caller's.

// The edge of the inner cube of every figure's cubes, in thousandths of the unit edge.
constexpr int32_t FRAME_INNER_SIZE = 309;

void write_vrml_scene(std::ostream& out, const PieceList pieces);
// The scene's fixed lines before its figures; the scene ends in "}\n" after them.
void write_vrml_scene_head(std::ostream& out);
// One figure per piece, every line after `prefix`.
void write_vrml_figures(std::ostream& out, const char* prefix, const PieceList pieces);
// The lines of figure i of n before its cubes; the figure ends in `prefix` "}\n" after them.
void write_vrml_figure_head(std::ostream& out, const char* prefix, int32_t i, int32_t n);
// The block of one cube. inner_size 0 gives a plain cube: eight corners and six faces.
void write_vrml_cube(std::ostream& out, const char* prefix, const Cube& cube, int32_t inner_size);
// One coordIndex line: the quadrilateral from corner base along du, then along dv, and back.
void write_vrml_face(std::ostream& out, const char* prefix, int32_t base, int32_t du, int32_t dv);
