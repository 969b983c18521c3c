#include "app/messages.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "pieces/utf8.h"

namespace {

// Clears from the cursor to the end of the line (VT100, understood everywhere); ERASE clears the
// whole line and leaves the cursor at its start.
constexpr std::string_view CLEAR_REST = "\033[K";
constexpr std::string_view ERASE = STATUS_LINE_ERASE;

// Standard error as messages and the status line share it: the status text shown now, empty
// when none is.
std::mutex standard_error_mutex;
char status_text[STATUS_LINE_MAX];
std::size_t status_length = 0;
// status_length > 0, for readers that cannot take the mutex.
std::atomic<bool> status_shown{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Set once by a signal handler: no write draws the status line after it. A write that draws it
// raises `drawing` first and then looks at the flag, the handler sets the flag and then waits for
// `drawing` to fall, so (both sequentially consistent) either the write sees the flag or the
// handler sees the write under way.
std::atomic<bool> drawing_stopped{false};
std::atomic<int> drawing{0};
static_assert(std::atomic<int>::is_always_lock_free);

void write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nobody to tell that standard error is gone
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Standard error's text on its way out: whole lines go out in one write(2), so that a signal
// ending the run meanwhile never leaves "kelm: " alone there and another process writing there
// never cuts into a line. Only a text longer than the room (a file name near the system's limit)
// goes out in pieces. Used under the lock of standard error.
// A byte as add_shown writes it in place of a control character's.
struct Escaped {
  char text[5];
  std::size_t length;
  operator std::string_view() const { return {text, length}; }
};
Escaped escaped(char c) {
  constexpr char HEX[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\n') return {{'\\', 'n'}, 2};
  if (c == '\r') return {{'\\', 'r'}, 2};
  if (c == '\t') return {{'\\', 't'}, 2};
  return {{'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]}, 4};
}

class LineBuffer {
 public:
  void add(std::string_view text) {
    if (length_ + text.size() > sizeof text_) flush();
    if (text.size() > sizeof text_) {
      write_all(text);
      return;
    }
    std::copy(text.begin(), text.end(), text_ + length_);
    length_ += text.size();
  }
  // Adds a text from outside (a file name, an argument, a piece file's token) as it can be shown on
  // one line of a terminal: each byte of a control character (C0, DEL, C1) or of no well-formed
  // UTF-8 sequence as \xHH, a line end or tab as \n, \r, \t, the rest as it stands.
  void add_shown(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = utf8_length(text, i);
      if (length > 0 && !is_control_character(utf8_code_point(text, i, length))) {
        add(text.substr(i, length));
        i += length;
        continue;
      }
      for (const char c : text.substr(i, std::max<std::size_t>(length, 1))) add(escaped(c));
      i += std::max<std::size_t>(length, 1);
    }
  }
  void flush() {
    write_all({text_, length_});
    length_ = 0;
  }
  // Flushes a text that draws the status line, unless drawing has stopped.
  void flush_drawing() {
    drawing.fetch_add(1);
    if (!drawing_stopped.load()) flush();
    drawing.fetch_sub(1);
    length_ = 0;
  }

 private:
  char text_[4096]{};
  std::size_t length_ = 0;
};

// One message line, with the status line erased above it and drawn again below it (a write of
// its own, which a signal ending the run may hold back).
void write_line(std::string_view what, std::string_view reason) {
  const std::lock_guard<std::mutex> guard(standard_error_mutex);
  LineBuffer out;
  if (status_length > 0) out.add(ERASE);
  out.add("kelm: ");
  out.add_shown(what);
  if (!reason.empty()) {
    out.add(": ");
    out.add_shown(reason);
  }
  out.add("\n");
  out.flush();
  if (status_length == 0) return;
  out.add({status_text, status_length});
  out.add(CLEAR_REST);
  out.flush_drawing();
}

}  // namespace

void print_message(std::string_view text) {
  write_line(text, "");
}

void print_failure(std::string_view what, int error) {
  write_line(what, error != 0 ? std::strerror(error) : "write error");
}

void print_failure(std::string_view what, std::string_view reason) {
  write_line(what, reason);
}

void show_status_line(std::string_view text) {
  const std::lock_guard<std::mutex> guard(standard_error_mutex);
  status_length = std::min(text.size(), STATUS_LINE_MAX);
  std::copy_n(text.data(), status_length, status_text);
  status_shown.store(status_length > 0);
  LineBuffer out;
  out.add("\r");
  out.add({status_text, status_length});
  out.add(CLEAR_REST);
  out.flush_drawing();
}

void end_status_line(bool erase) {
  const std::lock_guard<std::mutex> guard(standard_error_mutex);
  if (status_length > 0 && erase) write_all(ERASE);
  status_length = 0;
  status_shown.store(false);
}

bool status_line_shown() {
  return status_shown.load();
}

void stop_status_line_at_signal() {
  drawing_stopped.store(true);
  const timespec pause{0, 1'000'000};
  for (int waited = 0; drawing.load() > 0 && waited < 1000; ++waited) nanosleep(&pause, nullptr);
}
