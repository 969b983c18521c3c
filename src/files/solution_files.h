#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "pieces/orientations.h"
#include "pieces/piece.h"
#include "solver/puzzle_tables.h"
#include "vrml/scene_texts.h"

// The solution files of the -vrml mode: solution n, numbered from 1 in the order of the solution
// lines, is written as a VRML scene to "kelm.<n>.wrl" in the current directory.
// Each file is written whole before it gets its name (atomic_file.h), so a name never holds a
// partial scene and never leads the writing anywhere else.
//
// A failure tied to one name (a directory in the way, a name this user cannot replace) uses up
// that number, so that a file's number always names the same solution, and the run goes on. A
// failure that would come back for every later file (the directory gone, not writable or full)
// stops the run: no further file is tried, and every search is asked to stop (stop.h).

// Told of a file that could not be written: its name and the errno of the failure.
using FileFailureReport = void (*)(const char* name, int error);

// So many failures tied to one name are reported each; later ones are only counted. A failure
// that stops the run is always reported.
constexpr int32_t NAMED_FAILURES = 5;

// How far the writing of the files has come behind the search, for a progress line: the
// solutions the search of write_cell_solution_files has handed on, and how many of them have had
// their file put in place or failed. Both only grow; readers on other threads take relaxed loads.
struct WritingProgress {
  std::atomic<uint64_t> found{0};
  std::atomic<uint64_t> handled{0};
};
WritingProgress& writing_progress();

// The context of write_solution_file, and what the files of a run came to.
struct SolutionFiles {
  explicit SolutionFiles(FileFailureReport report_) : report(report_) {}

  FileFailureReport report;
  int32_t number = 0;   // the last number used
  int32_t written = 0;  // files in place under their names
  int32_t failed = 0;
  bool stopped = false;      // a failure that would repeat ended the run
  std::ostringstream scene;  // room for one scene, kept from file to file
};

// Writes one solution, given as its pieces, as the next numbered file, its scene written afresh by
// write_vrml_scene, or nothing once the run has stopped: the file that a run's writers put
// together from their scene texts for the same solution. It throws std::bad_alloc when memory
// runs out.
void write_solution_file(PieceList pieces, void* context);

// The pieces of a cell board: piece_count pieces in file order, each holding the cells it covers
// in the order of `cells`; a new list the caller frees with free_piece_list.
PieceList cell_board_to_pieces(const CellBoard& board, const std::vector<Cube>& cells,
                               int32_t piece_count);

// Receives one solution of a listing.
using CellBoardSink = void (*)(const CellBoard& board, void* sink);
// Runs a search on the calling thread that hands every solution, in order, to emit(board, sink).
using CellListing = void (*)(const void* context, CellBoardSink emit, void* sink);

// Writes the solutions that `listing` hands on, of piece_count pieces filling `cells` (at most
// PUZZLE_CELLS_MAX), as the files of write_solution_file in the same order. The listing runs ahead
// on the calling thread and hands the boards, in order, through a bounded queue to a few writer
// threads (solution_files.cpp says how many), which make their scenes and write their files side by
// side but put them in place strictly in number order; so at every moment the files in place are
// those of the first numbers, and each writer holds at most one file on its way. A failure that
// stops the run asks the search to stop; the writers have ended when this returns. The calling
// thread keeps taking the ending signals (run/ending_signals.h). With fewer threads to be had, the
// writers that could be started do the work; with none, the listing writes each file itself.
// Throws std::bad_alloc when memory runs out on any thread.
void write_cell_solution_files(const std::vector<Cube>& cells, int32_t piece_count,
                               CellListing listing, const void* context, SolutionFiles& files);

// The same for every solution of tables for listing, in the order of their solution lines.
template <typename Cells>
void write_listed_files(const PuzzleTables<Cells>& tables, SolutionFiles& files);

// The board of a solution listed from the tables (PuzzleSolutionCallback's arguments).
template <typename Cells>
CellBoard listed_board(const PuzzleTables<Cells>& tables, const Placement* placements,
                       const Cells* cells);

// The scene of a cell board: byte for byte the file write_cell_solution_files writes for it.
// Throws std::bad_alloc when memory runs out.
std::string cell_board_scene(const CellBoard& board, const std::vector<Cube>& cells,
                             int32_t piece_count);

// The name of solution file n, "kelm.<n>.wrl", into `name`; allocates nothing.
constexpr std::size_t SOLUTION_NAME_ROOM = 64;
void solution_file_name(char (&name)[SOLUTION_NAME_ROOM], uint64_t n);

// The solution files in the current directory numbered above `last`, "kelm.<n>.wrl" with n >
// last: files an earlier run left there. 0 where the directory cannot be read.
uint64_t later_solution_files(uint64_t last);
