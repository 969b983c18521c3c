// kelm: counts, lists and draws every packing of a set of polycubes into a box or shape, by
// default twelve polycubes into a 3 x 4 x 5 box.
// Exit status: 0 after a run, 1 after the usage text (or -mpi where it is not built in), 2 when
// output could not be written (a journal included), 3 when memory ran out, 4 when the puzzle could
// not be read or cannot be filled, 5 when a journal, a merged file or a rank is of another count
// (another puzzle, split or version), 6 when a journal or a merged file is damaged or cannot be
// read, 7 when the files of -merge miss parts or count some twice.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <optional>
#include <string>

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
#include "run/thread_budget.h"
#include "solver/stop.h"
#include "vrml/input_display.h"

namespace {

constexpr int EXIT_BAD_COMMAND_LINE = 1;
constexpr int EXIT_OUTPUT_FAILED = 2;
constexpr int EXIT_OUT_OF_MEMORY = 3;
constexpr int EXIT_BAD_PUZZLE = 4;
constexpr int EXIT_FOREIGN_COUNT = 5;
constexpr int EXIT_DAMAGED_FILE = 6;
constexpr int EXIT_UNEVEN_PARTS = 7;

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
  const uint64_t solutions = count_puzzle(puzzle, options.threads, lines);
  progress.stop();
  std::cout << solutions << '\n';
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

int run_display_text(const Puzzle& puzzle, const DescriptorOutput& output) {
  write_piece_text(std::cout, puzzle.pieces.get());
  std::cout << '\n';
  return finish_standard_output(output);
}

int run_display_vrml(const Puzzle& puzzle, const DescriptorOutput& output) {
  write_input_display(std::cout, puzzle.pieces.get());
  return finish_standard_output(output);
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
  if (files.failed == 0) return 0;
  print_message(std::to_string(files.failed) + " of " + std::to_string(files.number) +
                " solution files could not be written");
  return EXIT_OUTPUT_FAILED;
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
  const bool to_solve = options.mode == RunMode::count || options.mode == RunMode::vrml_files;
  Puzzle puzzle;
  if (const auto fault = load_puzzle(options, to_solve, puzzle)) {
    print_failure(fault->what, fault->reason);
    return EXIT_BAD_PUZZLE;
  }
  if (options.mode != RunMode::vrml_files) {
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
      return run_display_text(puzzle, output);
    case RunMode::display_vrml:
      return run_display_vrml(puzzle, output);
    case RunMode::vrml_files:
      return run_vrml_files(puzzle);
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

  const auto scanned = scan_options(argc, argv);
  if (const auto* fault = std::get_if<CommandLineFault>(&scanned)) return refuse(*fault);
  try {
    return run(std::get<Options>(scanned), output, argc, argv);
  } catch (const std::bad_alloc&) {
    print_message("out of memory");
    return EXIT_OUT_OF_MEMORY;
  }
}
