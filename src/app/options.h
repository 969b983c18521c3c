#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cluster/slice.h"

// What one run does, settled from the command line before anything else happens.
enum class RunMode {
  count,         // the solution count (the default), with solution lines under -verbose
  display_text,  // -displayinput: the piece text
  display_vrml,  // -displayinput -vrml: a scene of the input pieces
  vrml_files,    // -vrml: one scene file per solution
  merge,         // -merge FILE...: the count from the slices and journals of separate runs
  solution,      // -solution N: that solution's line and drawing, or its files
};

// The box of -box, in cells along x, y and z; each size is positive, a larger one than 32 bits
// hold read as INT32_MAX. `given` is the text as the user wrote it, for messages.
struct BoxSize {
  int32_t x = 3;
  int32_t y = 4;
  int32_t z = 5;
  std::string given = "3x4x5";
};

struct Options {
  RunMode mode = RunMode::count;
  bool verbose = false;
  // 0 counts on the calling thread; any other value counts with workers.
  int32_t threads = 0;
  // -pieces FILE, "-" for standard input; empty for the built-in set.
  std::string pieces;
  // -shape FILE, "-" for standard input; empty for the box.
  std::string shape;
  BoxSize box;
  bool mirror = false;
  bool planar = false;
  // -solution N: the number, from 1; 0 without the option.
  uint64_t solution = 0;
  // The files of one solution (-solution N) or of the input pieces (-displayinput): its scene
  // (-vrml, for a solution), its web page (-html) and its glTF scene (-gltf).
  bool vrml = false;
  bool html = false;
  bool gltf = false;
  // A count in parts (cluster/count_parts.h): -part i/K counts one slice of them, -split N asks
  // for at least N parts (0: the default), -journal FILE keeps the finished ones, -mpi spreads
  // them over the ranks of an MPI job.
  std::optional<Slice> part;
  std::size_t split = 0;
  std::string journal;
  bool mpi = false;
  // -merge FILE...
  std::vector<std::string> merge;

  // Whether the count goes by parts: any of -part, -split, -journal, -mpi.
  bool in_parts() const { return part || split != 0 || !journal.empty() || mpi; }
};

// A bad command line, and what was wrong with it in one line for the user ("unknown option
// '--help'"). The message is empty for "-?", which asks for the usage text and is no mistake.
struct CommandLineFault {
  std::string message;
};

// Scans the arguments after the command name. Every word is matched whole and case-sensitively;
// the value of -threads, -pieces, -box and -shape is the next argument, never taken as an option;
// a later value replaces an earlier one. Refused, at the first such argument: an unknown word,
// "-?", an option without a readable value. -merge takes every argument after it as a file name
// (none empty or beginning with a dash), and only as the first argument. Refused after the scan:
// -count together with -displayinput, -vrml or -solution, -solution together with
// -displayinput, -html or -gltf without -solution or -displayinput, -box together with -shape,
// -pieces and -shape both reading standard input,
// the options of a count in parts (-part, -split, -journal, -mpi) together with -verbose,
// -displayinput, -vrml or -solution, and -mpi with a puzzle read from standard input (every
// rank reads the puzzle).
std::variant<Options, CommandLineFault> scan_options(int argc, const char* const* argv);

// The -threads value, read as strtol reads base 10 and clamped to 32 bits; trailing characters
// are ignored. Nothing when no digit can be read.
std::optional<int32_t> parse_thread_count(const char* text);

// The -box value: three positive decimal numbers joined by "x" and nothing else, each clamped to
// 32 bits. Nothing for any other text.
std::optional<BoxSize> parse_box_size(const char* text);

// The -solution value: a positive decimal number of at most 64 bits and nothing else.
std::optional<uint64_t> parse_solution_number(const char* text);

// The usage text: its five lines, then a line for each option beyond them.
void write_usage(std::ostream& out);
