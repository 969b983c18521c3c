#include "app/puzzle_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "pieces/piece_set.h"
#include "pieces/puzzle_text.h"

namespace {

std::string display_name(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

std::string system_reason(int error) {
  return std::strerror(error);
}

// Closes a descriptor this file opened.
struct OpenFile {
  int descriptor = -1;
  ~OpenFile() {
    if (descriptor >= 0) ::close(descriptor);
  }
};

// Reads to the end, or until the text is past the limit. A standard input left non-blocking by
// whoever set it up is waited for.
std::string read_all(int descriptor, std::string& text) {
  char buffer[65536];
  text.clear();
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{descriptor, POLLIN, 0};
      if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return system_reason(errno);
      continue;
    }
    if (got < 0) return system_reason(errno);
    if (got == 0) return {};
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > PUZZLE_FILE_BYTES_MAX) return {};
  }
}

std::string too_large() {
  return "larger than " + std::to_string(PUZZLE_FILE_BYTES_MAX >> 20) + " MiB (the limit)";
}

// The cells of the box, or the fault of a box with more cells than a puzzle may have.
std::optional<PuzzleFault> make_box(const BoxSize& box, std::vector<Cube>& cells) {
  // Each size is below 2^31, so two multiply within 64 bits; the third may not.
  const int64_t area = int64_t{box.x} * box.y;
  int64_t count = 0;
  // A size read as INT32_MAX may stand for a larger one.
  const bool overflows = __builtin_mul_overflow(area, int64_t{box.z}, &count) ||
                         std::max({box.x, box.y, box.z}) == INT32_MAX;
  if (overflows || count > PUZZLE_CELLS_MAX) {
    const std::string cells_text = overflows ? "too many cells" : std::to_string(count) + " cells";
    return PuzzleFault{"-box " + box.given, cells_text + ", more than " +
                                                std::to_string(PUZZLE_CELLS_MAX) + " (the limit)"};
  }
  cells = box_cells(box.x, box.y, box.z);
  return std::nullopt;
}

// A text editor may begin a UTF-8 file with a byte order mark, which is no part of the text.
std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view MARK = "\xEF\xBB\xBF";
  if (text.substr(0, MARK.size()) == MARK) text.remove_prefix(MARK.size());
  return text;
}

// The fault of a piece text, with a hint where the text reads as a shape instead: one brace list
// of cubes is what -shape takes.
std::string piece_text_fault(std::string_view text, std::string fault) {
  std::vector<Cube> cells;
  if (read_shape_text(text, cells).empty())
    fault += " (it reads as a shape: give a shape with -shape FILE)";
  return fault;
}

}  // namespace

std::string read_puzzle_file(const std::string& name, std::string& text) {
  OpenFile file;
  int descriptor = STDIN_FILENO;
  if (name != "-") {
    // Non-blocking, so that opening a FIFO without a writer returns at once; the check below
    // refuses it before anything is read.
    file.descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.descriptor < 0) return system_reason(errno);
    descriptor = file.descriptor;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return system_reason(errno);
  if (S_ISDIR(status.st_mode)) return system_reason(EISDIR);
  if (name != "-" && !S_ISREG(status.st_mode)) return "not a regular file";
  if (S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) > PUZZLE_FILE_BYTES_MAX)
    return too_large();
  if (std::string reason = read_all(descriptor, text); !reason.empty()) return reason;
  if (text.size() > PUZZLE_FILE_BYTES_MAX) return too_large();
  return {};
}

std::optional<PuzzleFault> load_puzzle(const Options& options, bool to_solve, Puzzle& puzzle) {
  puzzle.mirror = options.mirror;
  puzzle.planar = options.planar;
  std::string text;
  if (options.pieces.empty()) {
    // The built-in text is well formed; reading it the strict way keeps one way to a puzzle.
    read_piece_text(PIECE_SET_TEXT, puzzle.pieces);
  } else {
    const std::string what = display_name(options.pieces);
    if (std::string reason = read_puzzle_file(options.pieces, text); !reason.empty())
      return PuzzleFault{what, reason};
    const std::string_view pieces_text = without_byte_order_mark(text);
    if (std::string reason = read_piece_text(pieces_text, puzzle.pieces); !reason.empty())
      return PuzzleFault{what, piece_text_fault(pieces_text, std::move(reason))};
  }

  std::string cells_name;
  if (options.shape.empty()) {
    if (auto fault = make_box(options.box, puzzle.cells)) return fault;
    cells_name = "the box " + options.box.given;
  } else {
    const std::string what = display_name(options.shape);
    if (std::string reason = read_puzzle_file(options.shape, text); !reason.empty())
      return PuzzleFault{what, reason};
    if (std::string reason = read_shape_text(without_byte_order_mark(text), puzzle.cells);
        !reason.empty())
      return PuzzleFault{what, reason};
    cells_name = "the shape " + what;
  }

  if (!to_solve) return std::nullopt;
  if (std::string reason = check_puzzle_sizes(puzzle, cells_name); !reason.empty())
    return PuzzleFault{
        options.pieces.empty() ? "the built-in pieces" : display_name(options.pieces), reason};
  return std::nullopt;
}
