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
#include <vector>

#include "files/atomic_file.h"
#include "run/ending_signals.h"
#include "run/enumerate.h"
#include "run/thread_budget.h"
#include "solver/progress.h"
#include "solver/stop.h"
#include "vrml/scene_texts.h"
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

// Solutions on their way from the search to the writer, in the order found: a ring of packed
// boards, boards_[(first_ + k) % CAPACITY] for k < count_. The search waits while it is full, the
// writer while it is empty.
template <typename Packed>
class SolutionQueue {
 public:
  // Hands on a board; drops it once the writer has ended.
  void push(const Packed& packed) {
    std::unique_lock<std::mutex> hold(lock_);
    not_full_.wait(hold, [this] { return count_ < CAPACITY || closed_; });
    if (closed_) return;
    boards_[(first_ + count_) % CAPACITY] = packed;
    ++count_;
    not_empty_.notify_one();
  }
  // The next board; false once the search has finished and every board has been taken.
  bool pop(Packed& packed) {
    std::unique_lock<std::mutex> hold(lock_);
    not_empty_.wait(hold, [this] { return count_ > 0 || finished_; });
    if (count_ == 0) return false;
    packed = boards_[first_];
    first_ = (first_ + 1) % CAPACITY;
    --count_;
    not_full_.notify_one();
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
  Packed boards_[CAPACITY];
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool finished_ = false;
  bool closed_ = false;
};

// Writes the file of one packed board, with what `context` holds for that kind of board.
template <typename Packed>
using WriteOne = void (*)(const Packed& packed, void* context, SolutionFiles& files);

template <typename Packed>
struct FileWriter {
  FileWriter(SolutionFiles& files_, WriteOne<Packed> write, void* context_)
      : files(files_), write_one(write), context(context_) {}

  SolutionFiles& files;
  WriteOne<Packed> write_one;
  void* context;
  SolutionQueue<Packed> queue;
  bool out_of_memory = false;  // read by the search's thread after the join
};

void write_numbered_file(SolutionFiles& files, std::string_view text);

// The writer's thread: the scene of each board, then its file, in the order of the queue, so the
// files in place are always those of the first numbers.
template <typename Packed>
unsigned write_queued_solutions(void* argument) {
  auto& writer = *static_cast<FileWriter<Packed>*>(argument);
  take_ending_signals();  // the one thread that may, while the search's thread blocks them
  try {
    Packed packed;
    while (!writer.files.stopped && writer.queue.pop(packed))
      writer.write_one(packed, writer.context, writer.files);
  } catch (const std::bad_alloc&) {
    writer.out_of_memory = true;
    request_stop();
  }
  writer.queue.close();
  return 0;
}

void queue_solution(const Board& board, const Placement*, void* context) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  static_cast<SolutionQueue<PackedBoard>*>(context)->push(pack(board));
}

// What the writer puts the scenes of the built-in puzzle together from, made before it starts.
struct BoardScenes {
  BoardScenes() : texts(PIECE_COUNT) { scene.reserve(texts.longest()); }

  const SceneTexts texts;
  std::string scene;  // room for the longest scene, kept from file to file
};

void write_board_file(const PackedBoard& packed, void* context, SolutionFiles& files) {
  auto& scenes = *static_cast<BoardScenes*>(context);
  write_solution_board(unpack(packed), scenes.texts, scenes.scene, files);
}

void write_found_solution_file(PieceList pieces, void* context) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  write_solution_file(pieces, context);
}

// Tells the writer that the search is over and waits for it, however the search ends.
template <typename Packed>
class WriterJoin {
 public:
  WriterJoin(FileWriter<Packed>& writer, ThreadHandle& thread) : writer_(writer), thread_(thread) {}
  ~WriterJoin() {
    writer_.queue.finish();
    join_thread(thread_);
  }
  WriterJoin(const WriterJoin&) = delete;
  WriterJoin& operator=(const WriterJoin&) = delete;

 private:
  FileWriter<Packed>& writer_;
  ThreadHandle& thread_;
};

// The writer thread under the search: `search(queue)` runs on the calling thread and pushes every
// solution; without a thread for the writer, `alone()` writes each file from the search.
template <typename Packed, typename Search, typename Alone>
void write_through_queue(SolutionFiles& files, WriteOne<Packed> write_one, void* context,
                         Search search, Alone alone) {
  const auto writer = std::make_unique<FileWriter<Packed>>(files, write_one, context);
  ThreadHandle thread = start_thread(write_queued_solutions<Packed>, writer.get());
  if (!thread.started) {  // without a thread of its own, the search waits for each file
    alone();
    return;
  }
  {
    // Only the writer takes the ending signals, and it blocks them while it registers its
    // temporary file, so the handler never sees a file half registered. No board, and so no
    // file, exists before this thread blocks them.
    const EndingSignalsBlocked blocked;
    const WriterJoin<Packed> join(*writer, thread);
    search(writer->queue);
  }
  if (writer->out_of_memory) throw std::bad_alloc();
}

struct CellBoardPieces {
  const std::vector<Cube>& cells;
  int32_t piece_count;
};

void write_cell_board_file(const CellBoard& board, void* context, SolutionFiles& files) {
  const auto& puzzle = *static_cast<const CellBoardPieces*>(context);
  const PieceListHolder pieces(cell_board_to_pieces(board, puzzle.cells, puzzle.piece_count));
  write_solution_file(pieces.get(), &files);
}

void queue_cell_board(const CellBoard& board, void* sink) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  static_cast<SolutionQueue<CellBoard>*>(sink)->push(board);
}

struct DirectWrite {
  CellBoardPieces& puzzle;
  SolutionFiles& files;
};

void write_cell_board(const CellBoard& board, void* sink) {
  const auto& direct = *static_cast<DirectWrite*>(sink);
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  write_cell_board_file(board, &direct.puzzle, direct.files);
}

// Writes the text as the next numbered file, or nothing once the run has stopped.
void write_numbered_file(SolutionFiles& files, std::string_view text) {
  if (files.stopped) return;
  const int32_t n = ++files.number;
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d.wrl", "kelm", n);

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

}  // namespace

WritingProgress& writing_progress() {
  static WritingProgress progress;
  return progress;
}

void write_solution_file(PieceList pieces, void* context) {
  auto& files = *static_cast<SolutionFiles*>(context);
  if (files.stopped) return;
  write_numbered_file(files, render_scene(files.scene, pieces));
}

void write_solution_board(const Board& board, const SceneTexts& texts, std::string& scene,
                          SolutionFiles& files) {
  if (files.stopped) return;
  texts.render(board, scene);
  write_numbered_file(files, scene);
}

void write_solution_files(const OrientationTable table, SolutionFiles& files) {
  const auto scenes = std::make_unique<BoardScenes>();
  write_through_queue<PackedBoard>(
      files, write_board_file, scenes.get(),
      [table](SolutionQueue<PackedBoard>& queue) {
        enumerate_boards(table, queue_solution, &queue);
      },
      [table, &files] { enumerate_solutions(table, write_found_solution_file, &files); });
}

PieceList cell_board_to_pieces(const CellBoard& board, const std::vector<Cube>& cells,
                               int32_t piece_count) {
  std::vector<int32_t> sizes(static_cast<std::size_t>(piece_count), 0);
  for (std::size_t k = 0; k < cells.size(); ++k)
    if (board[k] < piece_count) ++sizes[board[k]];
  // Null to the end until every piece is made, so that a failed allocation frees what was made.
  PieceListHolder pieces(new Piece* [static_cast<std::size_t>(piece_count) + 1] {});
  for (int32_t i = 0; i < piece_count; ++i)
    pieces.get()[i] = new Piece(sizes[static_cast<std::size_t>(i)]);
  std::vector<int32_t> filled(static_cast<std::size_t>(piece_count), 0);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int32_t p = board[k];
    if (p >= piece_count) continue;
    *pieces.get()[p]->cubes[filled[static_cast<std::size_t>(p)]++] = cells[k];
  }
  return pieces.release();
}

void write_cell_solution_files(const std::vector<Cube>& cells, int32_t piece_count,
                               CellListing listing, const void* context, SolutionFiles& files) {
  CellBoardPieces puzzle{cells, piece_count};
  write_through_queue<CellBoard>(
      files, write_cell_board_file, &puzzle,
      [&](SolutionQueue<CellBoard>& queue) { listing(context, queue_cell_board, &queue); },
      [&] {
        DirectWrite direct{puzzle, files};
        listing(context, write_cell_board, &direct);
      });
}
