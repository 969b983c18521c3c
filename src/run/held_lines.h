#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "run/solution_lines.h"
#include "solver/puzzle_tables.h"

// The solution lines of a parallel listing. Several slots search parts of one worker at once
// (split_puzzle_listing, puzzle_sorted_search.h), but each worker numbers its lines from 1 in
// solution order: a part's lines are written only once every earlier part of its worker has been
// written. The slot of a worker's earliest unwritten part (its head) writes its lines as they are
// found; any other slot keeps its part's solutions here until the part comes up, and the slot
// that finishes a head writes the kept parts that follow it. Lines go out a block at a time, with
// one write each (write_solution_lines), rather than a system call per line.
//
// Memory: everything is made by the constructor, before any slot starts; a slot allocates
// nothing. Kept solutions take their placements (96 bytes for twelve pieces) in blocks of a pool
// of `capacity` solutions (by default as many as HELD_BYTES hold: 6 MiB, 65536 of twelve
// pieces); each slot has room of its own for one block and its text (WriterRoom, 56 KiB for
// twelve pieces, made by make_room). A slot that finds the pool full waits until a block is given
// back or its part becomes the head, and then writes directly. Every wait ends, provided that
// each worker's parts are begun in that worker's order: then each worker's head is being searched
// by a slot that never waits, or not begun yet, and finishing a head frees the blocks after it.
constexpr std::size_t HELD_BYTES = std::size_t{6} << 20;
constexpr std::size_t HELD_BLOCK = 256;

class HeldLines {
 public:
  // part_worker[p]: the worker of part p; each worker's parts follow one another in its order.
  // The lines of solutions of `pieces` placements (at most MAX_LINE_PIECES) go to `stream`.
  HeldLines(const std::vector<int32_t>& part_worker, int32_t pieces, std::ostream& stream,
            std::size_t capacity = 0);

  // A slot's own room for a block of lines going out, made before it starts by make_room.
  struct WriterRoom {
    std::unique_ptr<Placement[]> solutions;  // HELD_BLOCK solutions
    std::unique_ptr<char[]> text;            // their lines
  };
  std::unique_ptr<WriterRoom> make_room() const;

  // What one slot writes or keeps for the part it searches; the context of `add`.
  struct Writer {
    HeldLines* lines;
    WriterRoom* room;
    std::size_t staged = 0;  // direct lines in room->solutions, not yet written
    int32_t part = -1;
    int32_t first_block = -1;  // the kept solutions, a chain of blocks
    int32_t last_block = -1;
    std::size_t in_last = 0;
    bool direct = false;  // the part is its worker's head: lines go out as found
  };
  void begin(Writer& writer, int32_t part);
  // The PuzzleSolutionCallback of a slot, for tables of any set of cells: the Writer is its
  // context.
  template <typename Cells>
  static void add(const Placement* placements, const Cells*, void* writer) {
    auto& w = *static_cast<Writer*>(writer);
    w.lines->keep(w, placements);
  }
  // Once the part's search is done: its lines are written now or kept for later.
  void finish(Writer& writer);

  // The lines written for worker w (0 for a worker without parts); read once every slot has ended.
  uint64_t written(int32_t worker) const {
    const auto w = static_cast<std::size_t>(worker);
    return w < numbers_.size() ? numbers_[w] : 0;
  }

 private:
  struct Part {
    int32_t worker;
    bool finished = false;
    int32_t first_block = -1;
    std::size_t in_last = 0;
  };

  bool is_head(int32_t part) const;
  void keep(Writer& writer, const Placement* placements);
  Placement* pool_solution(int32_t block, std::size_t k) const {
    return &pool_[(static_cast<std::size_t>(block) * HELD_BLOCK + k) *
                  static_cast<std::size_t>(pieces_)];
  }
  // Writes a chain of kept solutions through its worker's context and gives its blocks back.
  void write_chain(int32_t worker, int32_t first_block, std::size_t in_last, WriterRoom& room);
  // Writes the writer's direct lines that wait in its room.
  void write_staged(Writer& writer);
  // Makes writer's part the head's writer: the kept ones go out, the rest directly.
  void become_direct(Writer& writer);
  // True with a new block at the end of the writer's chain; false once the part is the head or a
  // stop has been requested.
  bool next_block(Writer& writer);
  void give_back(int32_t first_block);

  std::vector<Part> parts_;
  std::vector<int32_t> worker_end_;               // one past each worker's last part
  std::unique_ptr<std::atomic<int32_t>[]> head_;  // each worker's earliest unwritten part
  int32_t pieces_;
  std::ostream& stream_;
  std::vector<uint64_t> numbers_;  // by worker: its lines written so far
  std::unique_ptr<Placement[]> pool_;
  std::vector<int32_t> next_;  // the block after each block in its chain, or -1
  std::vector<int32_t> free_;  // free blocks, a stack
  std::size_t free_count_;
  std::mutex mutex_;
  std::condition_variable changed_;
};
