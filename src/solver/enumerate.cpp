/*
 * Turns each board that the sorted search reports into a list of pieces for a handler, such as the
 * one here that writes numbered scene files. The search carries a single context pointer, so the
 * handler and its own context travel together in a struct that lives as long as the search call.
 */
#include "solver/enumerate.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "solver/prepare.h"
#include "solver/sorted_search.h"
#include "vrml/vrml_writer.h"

void enumerate_solutions(const OrientationTable table, SolutionHandler handler, void* context) {
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  HandlerContext forward{handler, context};
  sorted_search_solutions(prepared.get(), forward_solution, &forward, 0, PIECE_COUNT);
}

void forward_solution(const Board& board, const Placement*, void* context) {
  const auto& forward = *static_cast<HandlerContext*>(context);
  const PieceListHolder pieces(board_to_pieces(board));
  forward.handler(pieces.get(), forward.context);
}

PieceList board_to_pieces(const Board& board) {
  // Count first, so that every piece holds exactly its cells and nothing else is allocated.
  int32_t cells[PIECE_COUNT] = {};
  for (const int32_t piece : board)
    if (piece >= 0 && piece < PIECE_COUNT) ++cells[piece];
  auto pieces = new Piece*[PIECE_COUNT + 1];
  for (int32_t i = 0; i < PIECE_COUNT; ++i) {
    pieces[i] = new Piece(cells[i]);
    // Serves as the write index of the second pass and ends at cells[i], since both passes accept
    // the same cells.
    pieces[i]->count = 0;
  }
  pieces[PIECE_COUNT] = nullptr;
  for (int32_t z = 0; z < BOX_Z; ++z)
    for (int32_t y = 0; y < BOX_Y; ++y)
      for (int32_t x = 0; x < BOX_X; ++x) {
        const int32_t p = board[board_index(x, y, z)];
        if (p < 0 || p >= PIECE_COUNT) continue;
        Piece& piece = *pieces[p];
        *piece.cubes[piece.count++] = Cube(x, y, z);
      }
  return pieces;
}

void write_solution_file(PieceList pieces, void* context) {
  auto& files = *static_cast<SolutionFiles*>(context);
  const int32_t n = ++files.number;
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d.wrl", "kelm", n);

  // Streams report failure only as a state, so a stale errno would be printed as the reason.
  errno = 0;
  std::ofstream file(name, std::ios::out | std::ios::trunc);
  const bool opened = file.is_open();
  if (opened) {
    write_vrml_scene(file, pieces);
    // Closing flushes the buffer, so a failed last write still shows in fail() below.
    file.close();
  }
  if (opened && !file.fail()) return;
  // Saved first, because unlink may overwrite errno.
  const int reason = errno;
  if (opened) unlink(name);  // never leave a truncated scene behind
  ++files.failed;
  std::cerr << "kelm: " << name << ": " << (reason != 0 ? std::strerror(reason) : "write error")
            << '\n';
}
