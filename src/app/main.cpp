// kelm: counts, lists and draws every packing of a set of polycubes into a box or shape, by
// default twelve polycubes into a 3 x 4 x 5 box.
// Exit status: 0 after a run, 1 after the usage text, 2 when output could not be written, 3 when
// memory ran out, 4 when the puzzle could not be read or cannot be filled, 5 when the solution
// asked for by -solution N is past the last one (the puzzle has fewer than N solutions: no fault
// of the command line or of the puzzle, and a script that walks through the solutions one by one
// stops at this status), 6 when a journal, a merged file or a rank is of another count (another
// puzzle, split or version), 7 when a journal or a merged file is damaged or cannot be read, 8 when
// the files of -merge miss parts or count some twice. -mpi where it is not built in is a bad
// command line.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/messages.h"
#include "app/options.h"
#include "app/part_run.h"
#include "app/progress_line.h"
#include "app/puzzle_input.h"
#include "app/puzzle_run.h"
#include "app/standard_output.h"
#include "files/atomic_file.h"
#include "files/solution_files.h"
#include "pieces/puzzle_text.h"
#include "run/ending_signals.h"
#include "run/solution_lines.h"
#include "run/thread_budget.h"
#include "solver/stop.h"
#include "view/gltf_scene.h"
#include "view/html_page.h"
#include "view/solution_drawing.h"
#include "view/view_scene.h"
#include "vrml/input_display.h"

namespace {

constexpr int EXIT_BAD_COMMAND_LINE = 1;
constexpr int EXIT_OUTPUT_FAILED = 2;
constexpr int EXIT_OUT_OF_MEMORY = 3;
constexpr int EXIT_BAD_PUZZLE = 4;
constexpr int EXIT_NO_SUCH_SOLUTION = 5;
constexpr int EXIT_FOREIGN_COUNT = 6;
constexpr int EXIT_DAMAGED_FILE = 7;
constexpr int EXIT_UNEVEN_PARTS = 8;

// What was wrong, then the usage text; the status says the command line was bad even when the
// usage text cannot be written.
int refuse(const CommandLineFault& fault) {
  if (!fault.message.empty()) print_message(fault.message);
  write_usage(std::cout);
  std::cout.flush();
  return EXIT_BAD_COMMAND_LINE;
}

// Everything written to standard output must have arrived; a lost write is a failed run.
int finish_standard_output(const DescriptorOutput& output) {
  if (std::cout.flush()) return 0;
  print_failure("standard output", output.error());
  return EXIT_OUTPUT_FAILED;
}

// What the thread budget has to tell: always that a run counts under its own limit alone, and
// that it waits for other runs only to a user at a terminal. Called on workers too, so it
// allocates nothing.
void report_budget(BudgetNotice notice, const char* what, const char* why) {
  if (notice == BudgetNotice::waiting && isatty(STDERR_FILENO) != 1) return;
  print_failure(what, std::string_view(why));
}

int run_count(const Options& options, const Puzzle& puzzle, const DescriptorOutput& output) {
  std::ostream* lines = options.verbose ? &std::cout : nullptr;
  ProgressLine progress(
      false, options.verbose ? RunOutput::solution_lines : RunOutput::none_until_the_end);
  report_worker_budget_to(report_budget);
  const SolutionCount solutions = count_puzzle(puzzle, options.threads, lines);
  progress.stop();
  write_count(std::cout, solutions);
  std::cout << '\n';
  return finish_standard_output(output);
}

int part_run_status(const PartRunResult& result, const DescriptorOutput& output) {
  switch (result.end) {
    case PartRunEnd::done:
      std::cout << result.output << '\n';
      return finish_standard_output(output);
    case PartRunEnd::quiet:
      return 0;
    case PartRunEnd::unwritable:
      return EXIT_OUTPUT_FAILED;
    case PartRunEnd::foreign:
      return EXIT_FOREIGN_COUNT;
    case PartRunEnd::damaged:
      return EXIT_DAMAGED_FILE;
    case PartRunEnd::uneven:
      break;
  }
  return EXIT_UNEVEN_PARTS;
}

// A count in parts; the workers of an MPI job print nothing, and draw no progress line.
int run_part_count(const Options& options, const Puzzle& puzzle, const RankGroup* ranks,
                   const DescriptorOutput& output) {
  std::optional<ProgressLine> progress;
  if (ranks == nullptr || ranks->rank == 0) progress.emplace(false, RunOutput::none_until_the_end);
  report_worker_budget_to(report_budget);
  const PartRunResult result = run_part_count(options, puzzle, ranks);
  if (progress) progress->stop();
  return part_run_status(result, output);
}

// Writes one file of a solution or of the input whole under its name, or says why it could not.
int write_view_file(const std::string& name, std::string_view text) {
  const FileWrite result = write_file_atomically(name.c_str(), text);
  if (result.ok()) return 0;
  print_failure(name, result.error);
  return EXIT_OUTPUT_FAILED;
}

// The files of a view that the options ask for: "kelm.<stem>.html" for -html, "kelm.<stem>.glb"
// for -gltf.
int write_view_files(const Options& options, const std::string& stem, const ViewScene& view,
                     std::string_view title) {
  int status = 0;
  if (options.html)
    status = std::max(status, write_view_file("kelm." + stem + ".html", html_page(view, title)));
  if (options.gltf)
    status = std::max(status, write_view_file("kelm." + stem + ".glb", gltf_binary(view)));
  return status;
}

// The files of -html and -gltf, and no text, when either is asked for.
bool view_files_asked(const Options& options) {
  return options.html || options.gltf;
}

int run_display(const Options& options, const Puzzle& puzzle, const DescriptorOutput& output) {
  int status = 0;
  if (view_files_asked(options))
    status =
        write_view_files(options, "input", input_view(puzzle.pieces.get()), "kelm: the pieces");
  if (options.mode == RunMode::display_vrml) {
    write_input_display(std::cout, puzzle.pieces.get());
  } else if (!view_files_asked(options)) {
    write_piece_text(std::cout, puzzle.pieces.get());
    std::cout << '\n';
  } else {
    return status;
  }
  return std::max(status, finish_standard_output(output));
}

void report_file_failure(const char* name, int error) {
  print_failure(name, error);
}

int run_vrml_files(const Puzzle& puzzle) {
  SolutionFiles files(report_file_failure);
  ProgressLine progress(true, RunOutput::none_until_the_end);
  write_puzzle_files(puzzle, files);
  progress.stop();
  if (files.stopped) {
    print_message(std::to_string(files.written) +
                  " solution files were written before the run stopped");
    return EXIT_OUTPUT_FAILED;
  }
  if (const uint64_t later = later_solution_files(static_cast<uint64_t>(files.number)); later > 0)
    print_message(std::to_string(later) + (later == 1 ? " solution file" : " solution files") +
                  " numbered above " + std::to_string(files.number) + " in this directory " +
                  (later == 1 ? "is" : "are") + " from an earlier run; kept as they are");
  if (files.failed == 0) return 0;
  print_message(std::to_string(files.failed) + " of " + std::to_string(files.number) +
                " solution files could not be written");
  return EXIT_OUTPUT_FAILED;
}

std::string solutions_text(uint64_t solutions) {
  if (solutions == 0) return "the puzzle has no solutions";
  if (solutions == 1) return "the puzzle has only 1 solution";
  return "the puzzle has only " + std::to_string(solutions) + " solutions";
}

int run_solution(const Options& options, const Puzzle& puzzle, const DescriptorOutput& output) {
  const uint64_t number = options.solution;
  FoundSolution found;
  ProgressLine progress(false, RunOutput::none_until_the_end);
  const uint64_t reached = find_puzzle_solution(puzzle, number, found);
  progress.stop();
  if (reached < number) {
    print_message("-solution " + std::to_string(number) + ": " + solutions_text(reached));
    return EXIT_NO_SUCH_SOLUTION;
  }
  const int32_t pieces = list_length(puzzle.pieces.get());
  std::vector<int32_t> order(found.placements.size());
  std::transform(found.placements.begin(), found.placements.end(), order.begin(),
                 [](const Placement& placement) { return placement.piece; });
  const PieceListHolder placed(cell_board_to_pieces(found.board, puzzle.cells, pieces));
  const ViewScene view = solution_view(placed.get(), order);
  if (!options.vrml && !view_files_asked(options)) {
    write_solution_line(std::cout, number, found.placements.data(), pieces);
    write_solution_drawing(std::cout, view);
    return finish_standard_output(output);
  }
  int status = 0;
  if (options.vrml) {
    char name[SOLUTION_NAME_ROOM];
    solution_file_name(name, number);
    status = write_view_file(name, cell_board_scene(found.board, puzzle.cells, pieces));
  }
  return std::max(status, write_view_files(options, std::to_string(number), view,
                                           "kelm: solution " + std::to_string(number)));
}

// Why standard output cannot take a single byte, or 0: not open, or open for reading only. A
// count writes nothing before its number, so it must look before it searches.
int dead_standard_output() {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return errno;
  return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

// The MPI job of -mpi, joined before the puzzle is read (kelm may hand the run to kelm-mpi there)
// and left only by a run that succeeded: a rank that fails ends without leaving, so that the
// launcher ends the whole job rather than have the others wait for it.
class JobRanks {
 public:
  // Null, after saying why, when this kelm cannot join one.
  const RankGroup* join(int& argc, char**& argv) {
    auto joined = join_ranks(argc, argv);
    if (auto* reason = std::get_if<std::string>(&joined)) {
      print_message(*reason);
      return nullptr;
    }
    ranks_ = std::get<RankGroup>(joined);
    joined_ = true;
    return &ranks_;
  }
  int leave(int status) {
    if (joined_ && status == 0) leave_ranks();
    return status;
  }

 private:
  RankGroup ranks_;
  bool joined_ = false;
};

int run_puzzle(const Options& options, const DescriptorOutput& output, const RankGroup* ranks) {
  const bool to_solve = options.mode == RunMode::count || options.mode == RunMode::vrml_files ||
                        options.mode == RunMode::solution;
  const bool files_only =
      options.mode == RunMode::vrml_files ||
      (options.mode == RunMode::solution && (options.vrml || view_files_asked(options))) ||
      (options.mode == RunMode::display_text && view_files_asked(options));
  Puzzle puzzle;
  if (const auto fault = load_puzzle(options, to_solve, puzzle)) {
    print_failure(fault->what, fault->reason);
    return EXIT_BAD_PUZZLE;
  }
  if (!files_only) {
    if (const int error = dead_standard_output(); error != 0) {
      print_failure("standard output", error);
      return EXIT_OUTPUT_FAILED;
    }
  }
  switch (options.mode) {
    case RunMode::count:
      if (options.in_parts()) return run_part_count(options, puzzle, ranks, output);
      return run_count(options, puzzle, output);
    case RunMode::display_text:
    case RunMode::display_vrml:
      return run_display(options, puzzle, output);
    case RunMode::vrml_files:
      return run_vrml_files(puzzle);
    case RunMode::solution:
      return run_solution(options, puzzle, output);
    case RunMode::merge:
      break;
  }
  return 0;
}
int run(const Options& options, const DescriptorOutput& output, int argc, char** argv) {
  if (options.mode == RunMode::merge) {
    if (const int error = dead_standard_output(); error != 0) {
      print_failure("standard output", error);
      return EXIT_OUTPUT_FAILED;
    }
    return part_run_status(run_merge(options.merge), output);
  }
  if (!options.mpi) return run_puzzle(options, output, nullptr);
  JobRanks job;
  const RankGroup* ranks = job.join(argc, argv);
  if (ranks == nullptr) return EXIT_BAD_COMMAND_LINE;
  return job.leave(run_puzzle(options, output, ranks));
}

// Under a tight `ulimit -v` the runtime may fail to make the emergency room it throws bad_alloc
// from when memory has run out, and the first allocation that fails then ends in std::terminate
// with no exception at all: that run, like one whose bad_alloc escaped, ran out of memory, and is
// told so. Any other exception left uncaught keeps the runtime's abort.
[[noreturn]] void terminate_out_of_memory() {
  bool out_of_memory = true;
  if (const std::exception_ptr active = std::current_exception()) {
    try {
      std::rethrow_exception(active);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      out_of_memory = false;
    }
  }
  if (!out_of_memory) std::abort();
  const EndingSignalsBlocked blocked;
  run_ending_actions();
  print_message("out of memory");
  std::_Exit(EXIT_OUT_OF_MEMORY);
}

}  // namespace

int main(int argc, char** argv) {
  // Never destroyed, and not on the heap: the standard streams are flushed once more after every
  // static object is gone, and a run out of memory still needs its standard output.
  alignas(DescriptorOutput) static unsigned char room[sizeof(DescriptorOutput)];
  auto& output = *new (room) DescriptorOutput(STDOUT_FILENO, request_stop);
  std::cout.rdbuf(&output);
  // A file grown past the limit of `ulimit -f` fails its write with EFBIG, which is reported,
  // rather than ending the run with a core and a truncated file.
  std::signal(SIGXFSZ, SIG_IGN);
  // A run ended from outside leaves no temporary file and no progress line behind.
  on_ending_signal(remove_temporary_files_at_signal);
  on_ending_signal(erase_progress_line_at_signal);
  catch_ending_signals();
  std::set_terminate(terminate_out_of_memory);

  const auto scanned = scan_options(argc, argv);
  if (const auto* fault = std::get_if<CommandLineFault>(&scanned)) return refuse(*fault);
  try {
    return run(std::get<Options>(scanned), output, argc, argv);
  } catch (const std::bad_alloc&) {
    print_message("out of memory");
    return EXIT_OUT_OF_MEMORY;
  }
}
