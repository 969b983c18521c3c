#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The progress line: one line on standard error that tells a user who watches a long run at a
// terminal how far it has come. It is drawn only when standard error is a terminal, so that
// scripts, pipes and files see nothing of it, and not when the run's solution lines go to that
// same terminal, where it would be drawn among them. A count that goes to the terminal is written
// after the line is erased.

// What the line shows, read from run_progress() (solver/progress.h) and a clock.
struct ProgressFigures {
  uint64_t planned = 0;  // search work in the searches' own units; 0 while nothing is known
  uint64_t done = 0;
  uint64_t files = 0;  // solution files written, and their bytes
  uint64_t bytes = 0;
  std::chrono::milliseconds elapsed{0};
  uint64_t found = 0;    // solutions the search has handed to the file writer
  uint64_t handled = 0;  // of those, the ones whose file was written or failed
};

// The text of the line, for instance
//   "37.2% searched, 1:02 elapsed, about 1:45 left"
// and with the files shown, ", 1520 files, 56.3 MB written" after it. The share and the estimate
// are left out while no work is planned; the estimate also before any is done. With the files
// shown, the run ends when the writers, which lag behind the search, have caught up, so the
// estimate is of the share of the run that is done: the share searched times the share of the
// solutions found whose file is done.
std::string format_progress(const ProgressFigures& figures, bool show_files);

// The text cut to at most `columns` characters at the end of a clause (", " parts), so that no
// figure is cut; where not even the first clause fits, at a blank within it, or to nothing.
std::string fit_progress(const std::string& text, std::size_t columns);

// Erases the line, if one is shown and the run is in the terminal's foreground, with one fixed
// write(2): async-signal-safe, for the handler of the ending signals (run/ending_signals.h).
void erase_progress_line_at_signal();

// What a run writes to standard output while the line may be drawn.
enum class RunOutput {
  none_until_the_end,  // nothing, or a count once the line is erased
  solution_lines,      // a line per solution as they are found
};

// Draws the line a few times a second on a thread of its own from construction until stop(),
// while the run is in the terminal's foreground. Where the line is not wanted, it does nothing at
// all. With the files shown, the line reads how far the solution-file writer has come.
class ProgressLine {
 public:
  ProgressLine(bool show_files, RunOutput output);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Ends the thread and erases the line; to be called before the run's last output. Stopping
  // twice does nothing.
  void stop();

 private:
  void draw_until_stopped();
  void draw();

  bool show_files_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::string drawn_;  // the text last drawn, touched by the drawing thread only until it ends
  std::thread thread_;
};
