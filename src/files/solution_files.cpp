#include "files/solution_files.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "files/atomic_file.h"
#include "run/ending_signals.h"
#include "run/enumerate.h"
#include "run/thread_budget.h"
#include "solver/progress.h"
#include "solver/stop.h"
#include "vrml/vrml_writer.h"

namespace {

// The scene in the kept room: the stream's text is taken out, emptied and handed back, which
// keeps its capacity, so a run allocates for its first scene only.
std::string_view render_scene(std::ostringstream& scene, PieceList pieces) {
  std::string text = std::move(scene).str();
  text.clear();
  // NOLINTNEXTLINE(bugprone-use-after-move): taking the text out leaves the stream empty and usable
  scene.str(std::move(text));
  scene.clear();
  write_vrml_scene(scene, pieces);
  // A string stream fails only when its text cannot grow: it swallows the failed allocation as
  // badbit, which must end the run instead. (Not as the stream's own exception: the scene writer
  // hands its last bytes on from a destructor, which must not throw.)
  if (!scene) throw std::bad_alloc();
  return scene.view();
}

// A board in four bits a cell: piece indices 0 ... 11, and 15 for EMPTY_CELL. It lets the queue
// below hold whole bursts of solutions in little room.
using PackedBoard = std::array<uint8_t, BOX_CELLS / 2>;

PackedBoard pack(const Board& board) {
  PackedBoard packed{};
  for (std::size_t c = 0; c < board.size(); ++c)
    packed[c / 2] = static_cast<uint8_t>(packed[c / 2] | (board[c] & 15) << (c % 2 * 4));
  return packed;
}

Board unpack(const PackedBoard& packed) {
  Board board;
  for (std::size_t c = 0; c < board.size(); ++c) {
    const int32_t cell = packed[c / 2] >> (c % 2 * 4) & 15;
    board[c] = cell == 15 ? EMPTY_CELL : cell;
  }
  return board;
}

// Solutions on their way from the search to the writer, in the order found: a ring of boards,
// boards_[(first_ + k) % CAPACITY] for k < count_. The search waits while it is full, the writer
// while it is empty.
class SolutionQueue {
 public:
  // Hands on a board; drops it once the writer has ended.
  void push(const Board& board) {
    const PackedBoard packed = pack(board);
    std::unique_lock<std::mutex> hold(lock_);
    not_full_.wait(hold, [this] { return count_ < CAPACITY || closed_; });
    if (closed_) return;
    boards_[(first_ + count_) % CAPACITY] = packed;
    ++count_;
    not_empty_.notify_one();
  }
  // The next board; false once the search has finished and every board has been taken.
  bool pop(Board& board) {
    std::unique_lock<std::mutex> hold(lock_);
    not_empty_.wait(hold, [this] { return count_ > 0 || finished_; });
    if (count_ == 0) return false;
    const PackedBoard packed = boards_[first_];
    first_ = (first_ + 1) % CAPACITY;
    --count_;
    not_full_.notify_one();
    hold.unlock();
    board = unpack(packed);
    return true;
  }
  // The search has ended: nothing more will come.
  void finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
    not_empty_.notify_one();
  }
  // The writer has ended: nothing more will be taken.
  void close() {
    const std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    not_full_.notify_one();
  }

 private:
  // The search hands on its solutions in bursts, a listed part of the search at a time (up to
  // about 28000 solutions, then seconds of listing the next part): room for two whole bursts
  // (2 MB) lets the writer work through one while the search lists the next.
  static constexpr std::size_t CAPACITY = std::size_t{1} << 16;

  std::mutex lock_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  PackedBoard boards_[CAPACITY];
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool finished_ = false;
  bool closed_ = false;
};

struct FileWriter {
  explicit FileWriter(SolutionFiles& files_) : files(files_) {}

  SolutionFiles& files;
  SolutionQueue queue;
  bool out_of_memory = false;  // read by the search's thread after the join
};

// The writer's thread: the pieces of each board, then its file, in the order of the queue, so the
// files in place are always those of the first numbers.
unsigned write_queued_solutions(void* argument) {
  auto& writer = *static_cast<FileWriter*>(argument);
  take_ending_signals();  // the one thread that may, while the search's thread blocks them
  try {
    Board board;
    while (!writer.files.stopped && writer.queue.pop(board)) {
      const PieceListHolder pieces(board_to_pieces(board));
      write_solution_file(pieces.get(), &writer.files);
    }
  } catch (const std::bad_alloc&) {
    writer.out_of_memory = true;
    request_stop();
  }
  writer.queue.close();
  return 0;
}

void queue_solution(const Board& board, const Placement*, void* context) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  static_cast<SolutionQueue*>(context)->push(board);
}

void write_found_solution_file(PieceList pieces, void* context) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  write_solution_file(pieces, context);
}

// Tells the writer that the search is over and waits for it, however the search ends.
class WriterJoin {
 public:
  WriterJoin(FileWriter& writer, ThreadHandle& thread) : writer_(writer), thread_(thread) {}
  ~WriterJoin() {
    writer_.queue.finish();
    join_thread(thread_);
  }
  WriterJoin(const WriterJoin&) = delete;
  WriterJoin& operator=(const WriterJoin&) = delete;

 private:
  FileWriter& writer_;
  ThreadHandle& thread_;
};

}  // namespace

WritingProgress& writing_progress() {
  static WritingProgress progress;
  return progress;
}

void write_solution_file(PieceList pieces, void* context) {
  auto& files = *static_cast<SolutionFiles*>(context);
  if (files.stopped) return;
  const int32_t n = ++files.number;
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d.wrl", "kelm", n);

  const std::string_view text = render_scene(files.scene, pieces);
  const FileWrite result = write_file_atomically(name, text);
  writing_progress().handled.fetch_add(1, std::memory_order_relaxed);
  if (result.ok()) {
    ++files.written;
    run_progress().files.fetch_add(1, std::memory_order_relaxed);
    run_progress().bytes.fetch_add(text.size(), std::memory_order_relaxed);
    return;
  }
  ++files.failed;
  const bool stops = failure_repeats(result);
  if (stops || files.failed <= NAMED_FAILURES) files.report(name, result.error);
  if (stops) {
    files.stopped = true;
    request_stop();
  }
}

void write_solution_files(const OrientationTable table, SolutionFiles& files) {
  const auto writer = std::make_unique<FileWriter>(files);
  ThreadHandle thread = start_thread(write_queued_solutions, writer.get());
  if (!thread.started) {  // without a thread of its own, the search waits for each file
    enumerate_solutions(table, write_found_solution_file, &files);
    return;
  }
  {
    // Only the writer takes the ending signals, and it blocks them while it registers its
    // temporary file, so the handler never sees a file half registered. No board, and so no
    // file, exists before this thread blocks them.
    const EndingSignalsBlocked blocked;
    const WriterJoin join(*writer, thread);
    enumerate_boards(table, queue_solution, &writer->queue);
  }
  if (writer->out_of_memory) throw std::bad_alloc();
}
