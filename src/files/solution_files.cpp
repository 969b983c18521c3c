#include "files/solution_files.h"

#include <array>
#include <cassert>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "run/thread_budget.h"
#include "solver/progress.h"
#include "solver/puzzle_sorted_search.h"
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

// How many threads write the files of a run. A file costs the file system about as much as the
// search spends on a solution, most of it in the kernel, which takes the directory's lock for
// each change of it: with three writers a whole run keeps the search's pace, where one writer
// falls behind, and more did no better (the figures: bench/log.md, "Solution files"). On a
// machine of two cores the writers and the search share both; nothing depends on the count but
// the speed.
constexpr int32_t WRITER_THREADS = 3;
static_assert(WRITER_THREADS <= FILE_WRITERS);

// Solutions on their way from the search to the writers, in the order found: a ring of
// boards, boards_[(first_ + k) % CAPACITY] for k < count_. The search waits while it is full, the
// writers while it is empty. Each board taken gets the next file number.
class SolutionQueue {
 public:
  // Hands on a board; drops it once the writers have ended.
  void push(const CellBoard& board) {
    std::unique_lock<std::mutex> hold(lock_);
    not_full_.wait(hold, [this] { return count_ < CAPACITY || closed_; });
    if (closed_) return;
    boards_[(first_ + count_) % CAPACITY] = board;
    ++count_;
    not_empty_.notify_one();
  }
  // The next board and its file's number, from 1; false once the search has finished and every
  // board has been taken, or once the writers have ended.
  bool pop(CellBoard& board, int32_t& number) {
    std::unique_lock<std::mutex> hold(lock_);
    not_empty_.wait(hold, [this] { return count_ > 0 || finished_ || closed_; });
    if (count_ == 0 || closed_) return false;
    board = boards_[first_];
    first_ = (first_ + 1) % CAPACITY;
    --count_;
    number = ++taken_;
    not_full_.notify_one();
    return true;
  }
  // The search has ended: nothing more will come.
  void finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
    not_empty_.notify_all();
  }
  // The writers end: nothing more will be taken.
  void close() {
    const std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    not_full_.notify_all();
    not_empty_.notify_all();
  }

 private:
  // The search hands on its solutions in bursts, a listed part of the search at a time (up to
  // tens of thousands of solutions, then seconds of listing the next part): room for whole bursts
  // (4 MiB) lets the writers work through one while the search lists the next.
  static constexpr std::size_t CAPACITY = std::size_t{1} << 16;

  std::mutex lock_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  CellBoard boards_[CAPACITY];
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  int32_t taken_ = 0;
  bool finished_ = false;
  bool closed_ = false;
};

// The order in which the writers finish their files: file n is put in place (or its failure
// counted and reported) only after file n - 1, so the files in place are always those of the
// first numbers and the messages come in number order. Every number taken from the queue has its
// turn, until the writing is abandoned (memory ran out on a writer): after that no turn comes.
class FileTurns {
 public:
  // Waits for the turn of file n; false once the writing is abandoned.
  bool wait(int32_t n) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this, n] { return next_ == n || abandoned_; });
    return !abandoned_;
  }
  // Ends the turn of the file whose turn it is.
  void pass() {
    const std::lock_guard<std::mutex> hold(lock_);
    ++next_;
    changed_.notify_all();
  }
  void abandon() {
    const std::lock_guard<std::mutex> hold(lock_);
    abandoned_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int32_t next_ = 1;
  bool abandoned_ = false;
};

// A writer's room for its scenes, made before it starts.
struct SceneRoom {
  std::string text;
};

// The scene of one board, in the writer's room, from the texts that `context` holds.
using RenderOne = std::string_view (*)(const CellBoard& board, const void* context,
                                       SceneRoom& room);

struct FileWriters {
  FileWriters(SolutionFiles& files_, RenderOne render_, const void* context_)
      : files(files_), render(render_), context(context_) {}

  // Changed only in a file's turn; read by the search's thread after the joins.
  SolutionFiles& files;
  RenderOne render;
  const void* context;
  SolutionQueue queue;
  FileTurns turns;
  // The least number whose failure will stop the run, once a writer has met one: no later file
  // is tried.
  std::atomic<int32_t> stops_at{std::numeric_limits<int32_t>::max()};
  std::atomic<bool> out_of_memory{false};
  std::array<SceneRoom, WRITER_THREADS> rooms;

  void stop_from(int32_t n) {
    int32_t known = stops_at.load();
    while (n < known && !stops_at.compare_exchange_weak(known, n)) {
    }
    queue.close();
    request_stop();
  }
};

void finish_file(SolutionFiles& files, const char* name, TemporaryFile& file, FileWrite result,
                 std::size_t bytes);

// One writer's file n: written while the files before it may still be on their way, then put
// in place in its turn.
void write_in_turn(FileWriters& writers, int32_t writer, int32_t n, std::string_view text) {
  char name[SOLUTION_NAME_ROOM];
  solution_file_name(name, static_cast<uint64_t>(n));
  TemporaryFile file(writer);
  FileWrite result;
  const bool tried = n < writers.stops_at.load();
  if (tried) {
    result = file.write(name, text);
    if (failure_repeats(result)) writers.stop_from(n);
  }
  if (!writers.turns.wait(n)) return;  // the file, if written, goes with `file`
  // A file not tried comes after one whose failure stops the run, which has had its turn.
  assert(tried || writers.files.stopped);
  if (tried) finish_file(writers.files, name, file, result, text.size());
  writers.turns.pass();
}

// What a writer's thread is started with. (Read through the thread's argument.)
struct WriterStart {
  // cppcheck-suppress unusedStructMember
  FileWriters* writers;
  // cppcheck-suppress unusedStructMember
  int32_t writer;
};

// A writer's thread: takes boards in order and writes their files, until the queue has none or
// the run has stopped. The ending signals stay blocked here, as start_thread set them.
unsigned write_queued_solutions(void* argument) {
  const auto& start = *static_cast<const WriterStart*>(argument);
  FileWriters& writers = *start.writers;
  try {
    SceneRoom& room = writers.rooms[static_cast<std::size_t>(start.writer)];
    CellBoard board;
    int32_t n = 0;
    while (writers.queue.pop(board, n))
      write_in_turn(writers, start.writer, n, writers.render(board, writers.context, room));
  } catch (const std::bad_alloc&) {
    writers.out_of_memory = true;
    writers.turns.abandon();
    request_stop();
  }
  writers.queue.close();
  return 0;
}

// Tells the writers that the search is over and waits for them, however the search ends.
template <std::size_t N>
class WritersJoin {
 public:
  WritersJoin(FileWriters& writers, std::array<ThreadHandle, N>& threads)
      : writers_(writers), threads_(threads) {}
  ~WritersJoin() {
    writers_.queue.finish();
    for (ThreadHandle& thread : threads_) join_thread(thread);
  }
  WritersJoin(const WritersJoin&) = delete;
  WritersJoin& operator=(const WritersJoin&) = delete;

 private:
  FileWriters& writers_;
  std::array<ThreadHandle, N>& threads_;
};

// The writer threads under the search: `search(queue)` runs on the calling thread and pushes
// every solution; without a thread for a writer, `alone()` writes each file from the search. The
// writers' rooms are made here, `scene_room` characters each, so that a writer allocates nothing
// for a scene that fits.
template <typename Search, typename Alone>
void write_through_queue(SolutionFiles& files, RenderOne render, const void* context,
                         std::size_t scene_room, Search search, Alone alone) {
  const auto writers = std::make_unique<FileWriters>(files, render, context);
  for (SceneRoom& room : writers->rooms) room.text.reserve(scene_room);
  std::array<WriterStart, WRITER_THREADS> starts;
  std::array<ThreadHandle, WRITER_THREADS> threads;
  for (int32_t k = 0; k < WRITER_THREADS; ++k) {
    const auto at = static_cast<std::size_t>(k);
    starts[at] = {writers.get(), k};
    threads[at] = start_thread(write_queued_solutions, &starts[at]);
    if (!threads[at].started) break;  // the run goes on with the writers it has
  }
  if (!threads[0].started) {  // without a thread of its own, the search waits for each file
    alone();
    return;
  }
  {
    const WritersJoin join(*writers, threads);
    search(writers->queue);
  }
  if (writers->out_of_memory) throw std::bad_alloc();
}

std::string_view render_cell_board(const CellBoard& board, const void* context, SceneRoom& room) {
  static_cast<const SceneTexts*>(context)->render(board, room.text);
  return room.text;
}

void queue_cell_board(const CellBoard& board, void* sink) {
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  static_cast<SolutionQueue*>(sink)->push(board);
}

struct DirectWrite {
  const SceneTexts& texts;
  SolutionFiles& files;
  std::string scene;
};

// What became of file `name`, the next number, once the files before it are done: it is put in
// place if its text was written, or counted, and reported, as failed. Nothing once the run has
// stopped; `file` then removes what it holds.
void finish_file(SolutionFiles& files, const char* name, TemporaryFile& file, FileWrite result,
                 std::size_t bytes) {
  if (files.stopped) return;
  ++files.number;
  if (result.ok()) result = file.put_in_place();
  writing_progress().handled.fetch_add(1, std::memory_order_relaxed);
  if (result.ok()) {
    ++files.written;
    run_progress().files.fetch_add(1, std::memory_order_relaxed);
    run_progress().bytes.fetch_add(bytes, std::memory_order_relaxed);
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

// Writes the text as the next numbered file, or nothing once the run has stopped: the search's
// own thread, as writer 0, while no writer thread runs.
void write_numbered_file(SolutionFiles& files, std::string_view text) {
  if (files.stopped) return;
  char name[SOLUTION_NAME_ROOM];
  solution_file_name(name, static_cast<uint64_t>(files.number) + 1);
  TemporaryFile file(0);
  finish_file(files, name, file, file.write(name, text), text.size());
}

void write_cell_board(const CellBoard& board, void* sink) {
  auto& direct = *static_cast<DirectWrite*>(sink);
  writing_progress().found.fetch_add(1, std::memory_order_relaxed);
  if (direct.files.stopped) return;
  direct.texts.render(board, direct.scene);
  write_numbered_file(direct.files, direct.scene);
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
  const auto texts = std::make_unique<const SceneTexts>(cells, piece_count);
  write_through_queue(
      files, render_cell_board, texts.get(), texts->longest(),
      [&](SolutionQueue& queue) { listing(context, queue_cell_board, &queue); },
      [&] {
        DirectWrite direct{*texts, files, {}};
        listing(context, write_cell_board, &direct);
      });
}

namespace {

template <typename Cells>
struct FileListing {
  const PuzzleTables<Cells>& tables;
  CellBoardSink emit;
  void* sink;
};

template <typename Cells>
void hand_on_board(const Placement* placements, const Cells* cells, void* context) {
  const auto& listing = *static_cast<FileListing<Cells>*>(context);
  listing.emit(listed_board(listing.tables, placements, cells), listing.sink);
}

template <typename Cells>
void list_for_files(const void* context, CellBoardSink emit, void* sink) {
  const auto& tables = *static_cast<const PuzzleTables<Cells>*>(context);
  FileListing<Cells> listing{tables, emit, sink};
  sorted_list_puzzle_solutions(tables, -1, hand_on_board<Cells>, &listing);
}

}  // namespace

template <typename Cells>
CellBoard listed_board(const PuzzleTables<Cells>& tables, const Placement* placements,
                       const Cells* cells) {
  CellBoard board;
  board.fill(NO_FIGURE);
  for (int32_t d = 0; d < tables.piece_count; ++d)
    for (Cells c = cells[d]; c != 0; c &= c - 1) {
      const int32_t cell = tables.cell_of_bit[static_cast<std::size_t>(lowest_bit(c))];
      board[static_cast<std::size_t>(cell)] = static_cast<uint8_t>(placements[d].piece);
    }
  return board;
}

template <typename Cells>
void write_listed_files(const PuzzleTables<Cells>& tables, SolutionFiles& files) {
  run_progress().planned.fetch_add(sorted_puzzle_work(tables, -1), std::memory_order_relaxed);
  write_cell_solution_files(tables.cells, tables.piece_count, list_for_files<Cells>, &tables,
                            files);
}

std::string cell_board_scene(const CellBoard& board, const std::vector<Cube>& cells,
                             int32_t piece_count) {
  const PieceListHolder pieces(cell_board_to_pieces(board, cells, piece_count));
  std::ostringstream scene;
  return std::string(render_scene(scene, pieces.get()));
}

void solution_file_name(char (&name)[SOLUTION_NAME_ROOM], uint64_t n) {
  std::snprintf(name, sizeof name, "kelm.%llu.wrl", static_cast<unsigned long long>(n));
}

uint64_t later_solution_files(uint64_t last) {
  std::error_code error;
  std::filesystem::directory_iterator entries(".", error);
  uint64_t later = 0;
  for (const auto end = std::filesystem::directory_iterator(); !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    constexpr std::string_view HEAD = "kelm.";
    constexpr std::string_view TAIL = ".wrl";
    if (name.size() <= HEAD.size() + TAIL.size() || !name.starts_with(HEAD) ||
        !name.ends_with(TAIL))
      continue;
    const std::string_view digits =
        std::string_view(name).substr(HEAD.size(), name.size() - HEAD.size() - TAIL.size());
    uint64_t n = 0;
    const auto [stop, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Only the names a run writes: digits alone, without leading zeros.
    if (failed != std::errc() || stop != digits.data() + digits.size() || digits.front() == '0')
      continue;
    if (n > last) ++later;
  }
  return later;
}

#define KELM_FILES_FOR(Cells)                                                   \
  template void write_listed_files(const PuzzleTables<Cells>&, SolutionFiles&); \
  template CellBoard listed_board(const PuzzleTables<Cells>&, const Placement*, const Cells*);
KELM_FOR_EACH_CELLS(KELM_FILES_FOR)
