#include "app/options.h"

#include <algorithm>
#include <cstring>

#include "cluster/count_parts.h"
#include "pieces/saturated.h"

namespace {

bool is(const char* argument, const char* word) {
  return std::strcmp(argument, word) == 0;
}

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
  int64_t number = 0;
  const char* start = next;
  for (; *next >= '0' && *next <= '9'; ++next)
    number = std::min<int64_t>(number * 10 + (*next - '0'), INT32_MAX);
  value = static_cast<int32_t>(number);
  return next != start && value > 0;
}

// The value of the option at argv[i], null when it is the last argument; the scan goes on after
// the value.
const char* value_after(int& i, int argc, const char* const* argv) {
  return i + 1 < argc ? argv[++i] : nullptr;
}

}  // namespace

std::optional<int32_t> parse_thread_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  int32_t value = 0;
  if (!read_saturated_decimal(text, value)) return std::nullopt;
  return value;
}

std::optional<BoxSize> parse_box_size(const char* text) {
  if (text == nullptr) return std::nullopt;
  BoxSize box;
  const char* next = text;
  if (!take_positive(next, box.x) || *next++ != 'x') return std::nullopt;
  if (!take_positive(next, box.y) || *next++ != 'x') return std::nullopt;
  if (!take_positive(next, box.z) || *next != '\0') return std::nullopt;
  return box;
}

std::variant<Options, CommandLineFault> scan_options(int argc, const char* const* argv) {
  constexpr const char* NUMBER = "a number";
  constexpr const char* FILE_NAME = "a file name";
  constexpr const char* BOX = "XxYxZ, three positive numbers";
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
      if (!size) return needs(argument, BOX, value);
      options.box = *size;
      box = true;
    } else if (is(argument, "-mirror")) {
      options.mirror = true;
    } else if (is(argument, "-part")) {
      const char* value = value_after(i, argc, argv);
      options.part = value != nullptr ? parse_slice(value) : std::nullopt;
      if (!options.part) return needs(argument, "i/K, slice i of K (1 <= i <= K)", value);
    } else if (is(argument, "-split")) {
      const char* value = value_after(i, argc, argv);
      const auto split = value != nullptr ? parse_decimal(value) : std::nullopt;
      if (!split || *split < 1 || *split > SPLIT_MOST)
        return needs(argument, "a number of parts from 1 to 10000000", value);
      options.split = static_cast<std::size_t>(*split);
    } else if (is(argument, "-journal")) {
      const char* value = value_after(i, argc, argv);
      if (value == nullptr || *value == '\0') return needs(argument, FILE_NAME, value);
      options.journal = value;
    } else if (is(argument, "-mpi")) {
      options.mpi = true;
    } else if (is(argument, "-merge")) {
      if (i != 1) return CommandLineFault{"-merge cannot be combined with other options"};
      options.merge.assign(argv + 2, argv + argc);
      if (options.merge.empty()) return needs(argument, FILE_NAME, nullptr);
      options.mode = RunMode::merge;
      return options;
    } else if (is(argument, "-?")) {
      return CommandLineFault{};
    } else {
      return CommandLineFault{"unknown option '" + std::string(argument) + "'"};
    }
  }
  if (count && display) return cannot_combine("-count", "-displayinput");
  if (count && vrml) return cannot_combine("-count", "-vrml");
  if (box && !options.shape.empty()) return cannot_combine("-box", "-shape");
  if (options.pieces == "-" && options.shape == "-")
    return CommandLineFault{"-pieces and -shape cannot both read standard input"};
  if (options.in_parts()) {
    const char* parts_option = options.mpi              ? "-mpi"
                               : !options.journal.empty() ? "-journal"
                               : options.part             ? "-part"
                                                          : "-split";
    if (options.verbose) return cannot_combine(parts_option, "-verbose");
    if (display) return cannot_combine(parts_option, "-displayinput");
    if (vrml) return cannot_combine(parts_option, "-vrml");
    if (options.mpi && (options.pieces == "-" || options.shape == "-"))
      return CommandLineFault{"-mpi cannot read the puzzle from standard input"};
  }
  if (display)
    options.mode = vrml ? RunMode::display_vrml : RunMode::display_text;
  else if (vrml)
    options.mode = RunMode::vrml_files;
  else
    options.mode = RunMode::count;
  return options;
}

void write_usage(std::ostream& out) {
  out << "usage: kelm [-count] [-displayinput] [-threads #] [-verbose] [-vrml]\n"
         "e.g. 'kelm' (or 'kelm -count') for solution count\n"
         "e.g. 'kelm -threads 4' for solution count on a 4 CPU machine\n"
         "e.g. 'kelm -vrml' for VRML representations\n"
         "e.g. 'kelm -displayinput -vrml' for VRML representation of input\n";
}
