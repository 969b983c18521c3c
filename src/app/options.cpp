/*
 * Turns the argument list into either an Options value or a CommandLineFault whose message says
 * what was wrong. One pass from left to right reads the options and their values, and the first
 * fault ends it. Combinations are checked, and the run mode chosen, only after the pass, so the
 * order of options matters only for -merge, which must come first and returns from inside the
 * loop. The parse functions give nullopt for a null text as well as for a malformed one, so a
 * missing value and a bad one reach the user through the same fault.
 */
#include "app/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "cluster/count_parts.h"
#include "pieces/saturated.h"

namespace {

// Matches whole words only: "-threads=4" equals no option's name, so it ends as an unknown option.
bool is(const char* argument, const char* word) {
  return std::strcmp(argument, word) == 0;
}

// A null value means the option was the last argument, and the message then ends after what is
// needed; otherwise it quotes the value, as in "-threads needs a number, not 'x'".
CommandLineFault needs(const char* option, const char* what, const char* value) {
  std::string message = std::string(option) + " needs " + what;
  if (value != nullptr) message += std::string(", not '") + value + "'";
  return {message};
}

CommandLineFault cannot_combine(const char* option, const char* other) {
  return {std::string(option) + " cannot be combined with " + other};
}

// Reads the digits at `next` as a positive number clamped to 32 bits, and moves `next` behind
// them.
bool take_positive(const char*& next, int32_t& value) {
  // 64 bits leave room for one more digit after the clamp: 2147483647 * 10 + 9 is 21474836479, so
  // a run of digits of any length ends at INT32_MAX without overflowing.
  int64_t number = 0;
  const char* start = next;
  for (; *next >= '0' && *next <= '9'; ++next)
    number = std::min<int64_t>(number * 10 + (*next - '0'), INT32_MAX);
  value = static_cast<int32_t>(number);
  // Fails when no digit was read or the number is 0; value has been written by then, so a caller
  // must look at the result first.
  return next != start && value > 0;
}

// The value of the option at argv[i], null when it is the last argument; the scan goes on after
// the value.
const char* value_after(int& i, int argc, const char* const* argv) {
  // Moving i here makes the loop's own ++i step past the value. Whatever follows is taken as the
  // value, even another option: "-box -mirror" is refused for the value '-mirror'.
  return i + 1 < argc ? argv[++i] : nullptr;
}

// Whether the text names a file that exists, so that a user who gave it to the wrong option can
// be told which one takes it.
bool names_a_file(const char* value) {
  struct stat status {};
  return value != nullptr && *value != '\0' && ::stat(value, &status) == 0 &&
         S_ISREG(status.st_mode);
}

}  // namespace

std::optional<int32_t> parse_thread_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  int32_t value = 0;
  if (!read_saturated_decimal(text, value)) return std::nullopt;
  return value;
}

// For "3x4x5", each take_positive stops at the character behind its digits, and *next++ tests that
// character for 'x' and steps over it. "3x4" fails at the second separator, and "3x4x5x" fails
// because the text must end after the third number. A side too large for 32 bits is clamped, while
// given is set from the text as typed.
std::optional<BoxSize> parse_box_size(const char* text) {
  if (text == nullptr) return std::nullopt;
  BoxSize box;
  const char* next = text;
  if (!take_positive(next, box.x) || *next++ != 'x') return std::nullopt;
  if (!take_positive(next, box.y) || *next++ != 'x') return std::nullopt;
  if (!take_positive(next, box.z) || *next != '\0') return std::nullopt;
  box.given = text;
  return box;
}

// Unlike a box side, a number too large is refused rather than clamped, since a clamped one would
// name a different solution.
std::optional<uint64_t> parse_solution_number(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  uint64_t number = 0;
  for (const char* next = text; *next != '\0'; ++next) {
    if (*next < '0' || *next > '9') return std::nullopt;
    // 18446744073709551615 is the last number accepted: with a final 6 instead, the product
    // 18446744073709551610 still fits but adding the digit overflows.
    if (__builtin_mul_overflow(number, uint64_t{10}, &number) ||
        __builtin_add_overflow(number, static_cast<uint64_t>(*next - '0'), &number))
      return std::nullopt;
  }
  // 0 has to be refused, because scan_options takes options.solution == 0 to mean that -solution
  // was not given.
  if (number == 0) return std::nullopt;
  return number;
}

std::variant<Options, CommandLineFault> scan_options(int argc, const char* const* argv) {
  constexpr const char* NUMBER = "a number";
  constexpr const char* FILE_NAME = "a file name";
  constexpr const char* BOX = "XxYxZ, three positive numbers";
  // These four only record that an option was seen, for the checks after the loop; -vrml alone
  // does not settle the mode, which also depends on -solution and -displayinput.
  bool count = false;
  bool display = false;
  bool vrml = false;
  bool box = false;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (is(argument, "-count")) {
      count = true;
    } else if (is(argument, "-displayinput")) {
      display = true;
    } else if (is(argument, "-threads")) {
      const char* value = value_after(i, argc, argv);
      const auto threads = parse_thread_count(value);
      if (!threads) return needs(argument, NUMBER, value);
      options.threads = *threads;
    } else if (is(argument, "-verbose")) {
      options.verbose = true;
    } else if (is(argument, "-vrml")) {
      vrml = true;
    } else if (is(argument, "-pieces") || is(argument, "-shape")) {
      const char* value = value_after(i, argc, argv);
      if (value == nullptr || *value == '\0') return needs(argument, FILE_NAME, value);
      (is(argument, "-pieces") ? options.pieces : options.shape) = value;
    } else if (is(argument, "-box")) {
      const char* value = value_after(i, argc, argv);
      const auto size = parse_box_size(value);
      if (!size) {
        CommandLineFault fault = needs(argument, BOX, value);
        // The hint appears only when the refused value is an existing regular file, so a plain
        // typing slip such as "3x4" normally gets the short message.
        if (names_a_file(value)) fault.message += " (for the cells of a file, use -shape FILE)";
        return fault;
      }
      options.box = *size;
      box = true;
    } else if (is(argument, "-mirror")) {
      options.mirror = true;
    } else if (is(argument, "-planar")) {
      options.planar = true;
    } else if (is(argument, "-part")) {
      const char* value = value_after(i, argc, argv);
      options.part = value != nullptr ? parse_slice(value) : std::nullopt;
      if (!options.part) return needs(argument, "i/K, slice i of K (1 <= i <= K)", value);
    } else if (is(argument, "-split")) {
      const char* value = value_after(i, argc, argv);
      const auto split = value != nullptr ? parse_decimal(value) : std::nullopt;
      if (!split || *split < 1 || *split > SPLIT_MOST)
        return needs(argument, "a number of parts from 1 to 10000000", value);
      // The cast comes after the range check, so the stored number lies between 1 and SPLIT_MOST.
      options.split = static_cast<std::size_t>(*split);
    } else if (is(argument, "-journal")) {
      const char* value = value_after(i, argc, argv);
      if (value == nullptr || *value == '\0') return needs(argument, FILE_NAME, value);
      options.journal = value;
    } else if (is(argument, "-mpi")) {
      options.mpi = true;
    } else if (is(argument, "-merge")) {
      if (i != 1) return CommandLineFault{"-merge cannot be combined with other options"};
      // Takes every argument after -merge; with i == 1, argc is at least 2, so the range is at
      // worst empty, which the next line refuses.
      options.merge.assign(argv + 2, argv + argc);
      if (options.merge.empty()) return needs(argument, FILE_NAME, nullptr);
      // An option after the files is a mistake rather than a file's name (./-x names such a file).
      const auto option =
          std::find_if(options.merge.begin(), options.merge.end(),
                       [](const std::string& file) { return file.empty() || file.front() == '-'; });
      if (option != options.merge.end()) return needs(argument, FILE_NAME, option->c_str());
      options.mode = RunMode::merge;
      return options;
    } else if (is(argument, "-solution")) {
      const char* value = value_after(i, argc, argv);
      const auto number = parse_solution_number(value);
      if (!number) return needs(argument, "a positive number", value);
      options.solution = *number;
    } else if (is(argument, "-html")) {
      options.html = true;
    } else if (is(argument, "-gltf")) {
      options.gltf = true;
    } else if (is(argument, "-?")) {
      // A fault without a message is a plain request for help: refuse in main.cpp then prints the
      // usage text alone, still with the status of a bad command line.
      return CommandLineFault{};
    } else {
      return CommandLineFault{"unknown option '" + std::string(argument) + "'"};
    }
  }
  if (count && display) return cannot_combine("-count", "-displayinput");
  if (count && vrml) return cannot_combine("-count", "-vrml");
  const bool solution = options.solution != 0;
  if (count && solution) return cannot_combine("-count", "-solution");
  if (display && solution) return cannot_combine("-solution", "-displayinput");
  // -html and -gltf only add files to a run that shows one solution or the input, so they cannot
  // stand alone or with a count. With both given, the message names -html.
  if ((options.html || options.gltf) && !solution && !display)
    return CommandLineFault{std::string(options.html ? "-html" : "-gltf") +
                            " needs -solution N or -displayinput"};
  if (box && !options.shape.empty()) return cannot_combine("-box", "-shape");
  if (options.pieces == "-" && options.shape == "-")
    return CommandLineFault{"-pieces and -shape cannot both read standard input"};
  if (options.in_parts()) {
    // Several of these options may be given together, and the message names just one, in this
    // order: "-part 1/4 -journal f -verbose" is reported as -journal against -verbose.
    const char* parts_option = options.mpi                ? "-mpi"
                               : !options.journal.empty() ? "-journal"
                               : options.part             ? "-part"
                                                          : "-split";
    if (options.verbose) return cannot_combine(parts_option, "-verbose");
    if (display) return cannot_combine(parts_option, "-displayinput");
    if (vrml) return cannot_combine(parts_option, "-vrml");
    if (solution) return cannot_combine(parts_option, "-solution");
    if (options.mpi && (options.pieces == "-" || options.shape == "-"))
      return CommandLineFault{"-mpi cannot read the puzzle from standard input"};
  }
  // Kept beside the mode because run_solution reads it: "-solution 3 -vrml" has the mode solution,
  // and this flag makes it write the VRML file instead of the text drawing.
  options.vrml = vrml;
  // -solution and -displayinput are tested before -vrml, which only changes their output; tested
  // first, it would turn "-solution 3 -vrml" into a run that writes every solution's file. A count
  // is what remains, so -count itself matters only to the checks above.
  if (solution)
    options.mode = RunMode::solution;
  else if (display)
    options.mode = vrml ? RunMode::display_vrml : RunMode::display_text;
  else if (vrml)
    options.mode = RunMode::vrml_files;
  else
    options.mode = RunMode::count;
  return options;
}

// Leaves flushing to the caller; refuse flushes std::cout itself and returns its status whether or
// not the text got out.
void write_usage(std::ostream& out) {
  out << "usage: kelm [-count] [-displayinput] [-threads #] [-verbose] [-vrml]\n"
         "e.g. 'kelm' (or 'kelm -count') for solution count\n"
         "e.g. 'kelm -threads 4' for solution count on a 4 CPU machine\n"
         "e.g. 'kelm -vrml' for VRML representations\n"
         "e.g. 'kelm -displayinput -vrml' for VRML representation of input\n"
         "  -pieces FILE   the pieces of FILE ('-': standard input), not the built-in ones\n"
         "  -box XxYxZ     the box to fill (3x4x5 unless given)\n"
         "  -shape FILE    the cells of FILE to fill, at most 256, in place of a box\n"
         "  -mirror        a solution and its mirror image count once\n"
         "  -planar        every piece turns only about z, never over (one-sided pieces)\n"
         "  -solution N    solution N alone: its line and a drawing, or its files\n"
         "  -html          with -solution N or -displayinput: kelm.N.html, a page to see it in 3D\n"
         "  -gltf          with -solution N or -displayinput: kelm.N.glb, a glTF 2.0 scene\n"
         "  -part i/K      slice i of K of the count's parts: one line with its count\n"
         "  -split N       at least N parts for -part, -journal and -mpi (default 4096)\n"
         "  -journal FILE  keeps finished parts in FILE, so a rerun counts only the rest\n"
         "  -mpi           under mpirun: the count over the job's ranks, printed by rank 0\n"
         "  -merge FILE... the count from the slices and journals of separate runs\n";
}
