// kelm: counts, lists and draws every packing of twelve polycubes into a 3 x 4 x 5 box.
// Exit status: 0 after a run, 1 after the usage text, 2 when output could not be written.

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "app/options.h"
#include "app/piece_set.h"
#include "app/progress_line.h"
#include "app/standard_output.h"
#include "pieces/orientations.h"
#include "solver/count.h"
#include "solver/enumerate.h"
#include "solver/parallel.h"
#include "solver/threads.h"
#include "vrml/input_display.h"

namespace {

constexpr int EXIT_OUTPUT_FAILED = 2;

// Never destroyed: the standard streams are flushed once more after every static object is gone.
DescriptorOutput& standard_output = *new DescriptorOutput(STDOUT_FILENO);

// Everything written to standard output must have arrived; a lost write is a failed run.
int finish_standard_output() {
  if (std::cout.flush()) return 0;
  const int reason = standard_output.error();
  std::cerr << "kelm: standard output: " << (reason != 0 ? std::strerror(reason) : "write error")
            << '\n';
  return EXIT_OUTPUT_FAILED;
}

// What the thread budget has to tell: always that a run counts under its own limit alone, and
// that it waits for other runs only to a user at a terminal.
void report_budget(BudgetNotice notice, const char* what, const char* why) {
  if (notice == BudgetNotice::waiting && isatty(STDERR_FILENO) != 1) return;
  write_error_line(std::string("kelm: ") + what + ": " + why);
}

int run_count(const Options& options) {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  const OrientationTableHolder table(make_orientation_table(pieces.get()));
  std::ostream* lines = options.verbose ? &std::cout : nullptr;
  ProgressLine progress(false);
  report_worker_budget_to(report_budget);
  const int32_t solutions = options.threads != 0
                                ? count_solutions_parallel(table.get(), options.threads, lines)
                                : count_solutions(table.get(), lines);
  progress.stop();
  std::cout << solutions << '\n';
  return finish_standard_output();
}

int run_display_text() {
  std::cout << PIECE_SET_TEXT << '\n';
  return finish_standard_output();
}

int run_display_vrml() {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  write_input_display(std::cout, pieces.get());
  return finish_standard_output();
}

int run_vrml_files() {
  const PieceListHolder pieces(parse_piece_list(PIECE_SET_TEXT));
  const OrientationTableHolder table(make_orientation_table(pieces.get()));
  SolutionFiles files;
  ProgressLine progress(true);
  enumerate_solutions(table.get(), write_solution_file, &files);
  progress.stop();
  if (files.failed == 0) return 0;
  std::cerr << "kelm: " << files.failed << " of " << files.number
            << " solution files could not be written\n";
  return EXIT_OUTPUT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  std::cout.rdbuf(&standard_output);
  const auto options = scan_options(argc, argv);
  if (!options) print_usage();
  switch (options->mode) {
    case RunMode::count:
      return run_count(*options);
    case RunMode::display_text:
      return run_display_text();
    case RunMode::display_vrml:
      return run_display_vrml();
    case RunMode::vrml_files:
      return run_vrml_files();
  }
  return 0;
}
