/*
 * Puts out the solution lines of each worker in part order, though its parts may be searched at
 * the same time. The head is a worker's first part not yet written out: its slot stages solutions
 * in its own room and writes them directly, while other parts chain blocks of a shared pool. A
 * part goes through begin, keep for each solution, then finish, which moves the head on; without
 * finish the worker's later parts stay held.
 */
#include "run/held_lines.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "solver/stop.h"

namespace {

// How long a slot waits for a block at a time before it looks at the stop request again.
constexpr auto WAIT_STEP = std::chrono::milliseconds(100);

}  // namespace

HeldLines::HeldLines(const std::vector<int32_t>& part_worker, int32_t pieces, std::ostream& stream,
                     std::size_t capacity)
    : pieces_(std::clamp(pieces, 1, MAX_LINE_PIECES)), stream_(stream) {
  int32_t workers = 0;
  parts_.reserve(part_worker.size());
  for (const int32_t w : part_worker) {
    assert(parts_.empty() || w >= parts_.back().worker);
    parts_.push_back({w});
    workers = std::max(workers, w + 1);
  }
  worker_end_.assign(static_cast<std::size_t>(workers), 0);
  numbers_.assign(static_cast<std::size_t>(workers), 0);
  head_ = std::make_unique<std::atomic<int32_t>[]>(static_cast<std::size_t>(workers));
  for (int32_t w = 0; w < workers; ++w) head_[static_cast<std::size_t>(w)] = -1;
  // Walking backwards leaves the lowest part as head and takes the end from the first part met.
  // Workers {0, 0, 1} give heads 0 and 2, ends 2 and 3. An end of 0 means not yet set, as p + 1 is
  // at least 1.
  for (std::size_t p = parts_.size(); p-- > 0;) {
    const auto w = static_cast<std::size_t>(parts_[p].worker);
    head_[w] = static_cast<int32_t>(p);
    if (worker_end_[w] == 0) worker_end_[w] = static_cast<int32_t>(p + 1);
  }
  const std::size_t solution_bytes = static_cast<std::size_t>(pieces_) * sizeof(Placement);
  if (capacity == 0) capacity = HELD_BYTES / solution_bytes;
  const std::size_t blocks = std::max<std::size_t>(1, capacity / HELD_BLOCK);
  pool_ = std::make_unique_for_overwrite<Placement[]>(blocks * HELD_BLOCK *
                                                      static_cast<std::size_t>(pieces_));
  next_.assign(blocks, -1);
  free_.resize(blocks);
  // Filled in reverse because blocks are taken from the back: block 0 goes out first.
  for (std::size_t b = 0; b < blocks; ++b) free_[b] = static_cast<int32_t>(blocks - 1 - b);
  free_count_ = blocks;
}

std::unique_ptr<HeldLines::WriterRoom> HeldLines::make_room() const {
  auto room = std::make_unique<WriterRoom>();
  room->solutions =
      std::make_unique_for_overwrite<Placement[]>(HELD_BLOCK * static_cast<std::size_t>(pieces_));
  room->text = std::make_unique_for_overwrite<char[]>(HELD_BLOCK * solution_line_room(pieces_));
  return room;
}

bool HeldLines::is_head(int32_t part) const {
  const auto w = static_cast<std::size_t>(parts_[static_cast<std::size_t>(part)].worker);
  // Pairs with the release store in finish, so a slot that finds itself head also sees the line
  // number its predecessor left in numbers_.
  return head_[w].load(std::memory_order_acquire) == part;
}

void HeldLines::begin(Writer& writer, int32_t part) {
  writer = Writer{this, writer.room};
  writer.part = part;
  writer.direct = is_head(part);
}

void HeldLines::keep(Writer& writer, const Placement* placements) {
  // The head may have moved here since the last call; the held chain must then go out before
  // anything is staged, or the lines would change order.
  if (!writer.direct && is_head(writer.part)) become_direct(writer);
  if (!writer.direct && (writer.last_block < 0 || writer.in_last == HELD_BLOCK) &&
      !next_block(writer)) {
    if (stop_requested()) return;  // the output is dead: nothing more is written
    become_direct(writer);
  }
  Placement* kept = nullptr;
  if (writer.direct) {
    if (writer.staged == HELD_BLOCK) write_staged(writer);
    kept = &writer.room->solutions[writer.staged++ * static_cast<std::size_t>(pieces_)];
  } else {
    kept = pool_solution(writer.last_block, writer.in_last++);
  }
  std::copy(placements, placements + pieces_, kept);
}

void HeldLines::write_staged(Writer& writer) {
  const int32_t worker = parts_[static_cast<std::size_t>(writer.part)].worker;
  if (!stop_requested())
    write_solution_lines(stream_, numbers_[static_cast<std::size_t>(worker)],
                         writer.room->solutions.get(), pieces_, writer.staged,
                         writer.room->text.get());
  writer.staged = 0;
}

bool HeldLines::next_block(Writer& writer) {
  std::unique_lock<std::mutex> guard(mutex_);
  // A head needs no block, so it goes on writing while the pool is empty; in the end it frees
  // blocks or passes the head to a waiting part, which then needs none either.
  while (free_count_ == 0) {
    if (is_head(writer.part) || stop_requested()) return false;
    changed_.wait_for(guard, WAIT_STEP);
  }
  const int32_t block = free_[--free_count_];
  // A reused block still carries the link of its old chain.
  next_[static_cast<std::size_t>(block)] = -1;
  if (writer.last_block < 0)
    writer.first_block = block;
  else
    next_[static_cast<std::size_t>(writer.last_block)] = block;
  writer.last_block = block;
  writer.in_last = 0;
  return true;
}

void HeldLines::give_back(int32_t first_block) {
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    for (int32_t b = first_block; b >= 0; b = next_[static_cast<std::size_t>(b)])
      free_[free_count_++] = b;
  }
  changed_.notify_all();
}

void HeldLines::write_chain(int32_t worker, int32_t first_block, std::size_t in_last,
                            WriterRoom& room) {
  for (int32_t b = first_block; b >= 0 && !stop_requested();
       b = next_[static_cast<std::size_t>(b)]) {
    // Only the last block can be partly filled: a chain 5, 2 with in_last 3 writes HELD_BLOCK
    // lines from block 5 and 3 from block 2.
    const std::size_t n = next_[static_cast<std::size_t>(b)] < 0 ? in_last : HELD_BLOCK;
    write_solution_lines(stream_, numbers_[static_cast<std::size_t>(worker)], pool_solution(b, 0),
                         pieces_, n, room.text.get());
  }
  // The blocks go back after a stop request too, though their lines are dropped.
  if (first_block >= 0) give_back(first_block);
}

void HeldLines::become_direct(Writer& writer) {
  const int32_t worker = parts_[static_cast<std::size_t>(writer.part)].worker;
  write_chain(worker, writer.first_block, writer.in_last, *writer.room);
  writer.first_block = writer.last_block = -1;
  writer.in_last = 0;
  writer.direct = true;
}

void HeldLines::finish(Writer& writer) {
  const auto p = static_cast<std::size_t>(writer.part);
  const int32_t worker = parts_[p].worker;
  const auto w = static_cast<std::size_t>(worker);
  std::unique_lock<std::mutex> guard(mutex_);
  // Tested under the lock that also covers the head's move: either this part is already head, or
  // its mark is set before the head's slot looks for it.
  if (!is_head(writer.part)) {
    // An earlier part is unwritten; whoever finishes it writes this one.
    parts_[p].finished = true;
    parts_[p].first_block = writer.first_block;
    parts_[p].in_last = writer.in_last;
    return;
  }
  // Only the head's slot writes for its worker, so the lines go out with the lock given up.
  guard.unlock();
  // The part may have become head after its last keep, with its chain still held.
  if (!writer.direct) become_direct(writer);
  write_staged(writer);
  for (int32_t next = writer.part + 1;; ++next) {
    guard.lock();
    const bool kept = next < worker_end_[w] && parts_[static_cast<std::size_t>(next)].finished;
    // Past the worker's last part this is an index of another worker or the end of parts_; it
    // matches no part, since is_head looks up the part's own worker.
    head_[w].store(next, std::memory_order_release);
    if (!kept) break;
    const Part part = parts_[static_cast<std::size_t>(next)];
    guard.unlock();
    // If parts 4 and 5 are done and 6 is running, finishing 4 writes 5 here, then leaves 6 as head
    // to write its own lines.
    write_chain(worker, part.first_block, part.in_last, *writer.room);
  }
  guard.unlock();
  changed_.notify_all();
}
