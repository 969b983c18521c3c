#include "app/progress_line.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>

#include "app/messages.h"
#include "files/solution_files.h"
#include "run/ending_signals.h"
#include "solver/progress.h"

namespace {

constexpr auto REDRAW_EVERY = std::chrono::milliseconds(250);
// Columns kept free behind the line: the cursor and the two characters of an echoed "^C".
constexpr std::size_t ECHO_ROOM = 3;

// The text fitted to the terminal's width: whole clauses, as many as fit, so that no figure is
// ever cut; the line never wraps, and there is room behind it for the "^C" a terminal echoes
// when the user interrupts the run, so that one carriage return always finds the line's start.
std::string fitted(const std::string& text) {
  winsize size{};
  std::size_t room = STATUS_LINE_MAX;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    room = std::min(room, size.ws_col > ECHO_ROOM ? size.ws_col - ECHO_ROOM : std::size_t{0});
  return fit_progress(text, room);
}

std::string duration_text(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

// Decimal units, as file managers and df -H show them.
std::string bytes_text(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  for (; value >= 999.95 && unit + 1 < std::size(units); ++unit) value /= 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// A run in the background keeps off the terminal: a line of its own would mix with the shell's
// and with the foreground run's, and where the terminal stops background writers (stty tostop)
// the write would stop the run.
bool in_foreground() {
  return tcgetpgrp(STDERR_FILENO) == getpgrp();
}

// The terminal is the one that controls this process's session, under whatever name it was
// opened: /dev/tty has a device of its own, which tells nothing of the terminal behind it.
bool controlling_terminal(int descriptor) {
  const pid_t session = tcgetsid(descriptor);
  return session != -1 && session == getsid(0);
}

// One terminal has several names (/dev/pts/N and /dev/tty, say), each its own file: what they
// share is the device behind them.
bool same_terminal(int a, int b) {
  if (isatty(a) != 1 || isatty(b) != 1) return false;
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev)
    return true;
  return controlling_terminal(a) && controlling_terminal(b);
}

bool progress_line_wanted(RunOutput output) {
  return isatty(STDERR_FILENO) == 1 &&
         !(output == RunOutput::solution_lines && same_terminal(STDOUT_FILENO, STDERR_FILENO));
}

// The share of the run that is done, from 0 to 1, or a negative value while nothing is known.
double run_share(const ProgressFigures& figures, bool show_files) {
  if (figures.planned == 0) return -1;
  const uint64_t done = std::min(figures.done, figures.planned);
  double share = static_cast<double>(done) / static_cast<double>(figures.planned);
  if (show_files && figures.found > 0)
    share *= static_cast<double>(std::min(figures.handled, figures.found)) /
             static_cast<double>(figures.found);
  return share;
}

}  // namespace

std::string format_progress(const ProgressFigures& figures, bool show_files) {
  std::string text;
  if (figures.planned == 0) {
    text = "searching, " + duration_text(figures.elapsed) + " elapsed";
  } else {
    const uint64_t done = std::min(figures.done, figures.planned);
    const double share = static_cast<double>(done) / static_cast<double>(figures.planned);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.1f%%", 100 * share);
    text = std::string(percent) + " searched, " + duration_text(figures.elapsed) + " elapsed";
    const double run = run_share(figures, show_files);
    if (run > 0 && run < 1) {
      const auto left = std::chrono::milliseconds(
          static_cast<int64_t>(static_cast<double>(figures.elapsed.count()) * (1 - run) / run));
      text += ", about " + duration_text(left) + " left";
    }
  }
  if (show_files)
    text += ", " + std::to_string(figures.files) + (figures.files == 1 ? " file, " : " files, ") +
            bytes_text(figures.bytes) + " written";
  return text;
}

std::string fit_progress(const std::string& text, std::size_t columns) {
  if (text.size() <= columns) return text;
  for (std::size_t end = text.rfind(", "); end != std::string::npos;
       end = text.rfind(", ", end - 1)) {
    if (end <= columns) return text.substr(0, end);
    if (end == 0) break;
  }
  // Not even the first clause fits: its first words, whole, or nothing.
  const std::size_t blank = text.rfind(' ', columns);
  return blank == std::string::npos ? std::string() : text.substr(0, blank);
}

void erase_progress_line_at_signal() {
  stop_status_line_at_signal();
  if (!status_line_shown() || tcgetpgrp(STDERR_FILENO) != getpgrp()) return;
  const ssize_t written = write(STDERR_FILENO, STATUS_LINE_ERASE.data(), STATUS_LINE_ERASE.size());
  static_cast<void>(written);  // nobody to tell, the run is ending
}

ProgressLine::ProgressLine(bool show_files, RunOutput output)
    : show_files_(show_files), start_(std::chrono::steady_clock::now()) {
  if (!progress_line_wanted(output)) return;
  try {
    const EndingSignalsBlocked blocked;  // only the thread that may take them does
    thread_ = std::thread(&ProgressLine::draw_until_stopped, this);
  } catch (const std::system_error&) {
    // No thread to spare (ulimit -u, too little memory for its stack): the run goes on unseen.
  }
}

ProgressLine::~ProgressLine() {
  stop();
}

void ProgressLine::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  stopping_.notify_one();
  thread_.join();
  if (!drawn_.empty()) end_status_line(in_foreground());
}

void ProgressLine::draw_until_stopped() {
  std::unique_lock<std::mutex> guard(mutex_);
  while (!stopping_.wait_for(guard, REDRAW_EVERY, [this] { return stop_; })) {
    try {
      draw();
    } catch (const std::bad_alloc&) {
      // This frame is skipped; the run itself says so if memory stays short.
    }
  }
}

void ProgressLine::draw() {
  const RunProgress& progress = run_progress();
  ProgressFigures figures;
  figures.planned = progress.planned.load(std::memory_order_relaxed);
  figures.done = progress.done.load(std::memory_order_relaxed);
  figures.files = progress.files.load(std::memory_order_relaxed);
  figures.bytes = progress.bytes.load(std::memory_order_relaxed);
  const WritingProgress& writing = writing_progress();
  figures.handled = writing.handled.load(std::memory_order_relaxed);
  figures.found = writing.found.load(std::memory_order_relaxed);
  figures.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  std::string text = fitted(format_progress(figures, show_files_));
  if (text.empty() || text == drawn_ || !in_foreground()) return;
  show_status_line(text);
  drawn_ = std::move(text);
}
