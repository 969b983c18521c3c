#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

// What one run does, settled from the command line before anything else happens.
enum class RunMode {
  count,         // the solution count (the default), with solution lines under -verbose
  display_text,  // -displayinput: the piece text
  display_vrml,  // -displayinput -vrml: a scene of the input pieces
  vrml_files,    // -vrml: one scene file per solution
};

struct Options {
  RunMode mode = RunMode::count;
  bool verbose = false;
  // 0 counts on the calling thread; any other value counts with the twelve workers.
  int32_t threads = 0;
};

// Scans the arguments after the command name. Returns nothing for a bad command line: an unknown
// word (matching is exact and case-sensitive), "-?", "-threads" without a readable value, or
// -count together with -displayinput or -vrml. Scanning stops at the first such argument.
std::optional<Options> scan_options(int argc, const char* const* argv);

// The -threads value, read as strtol reads base 10 and clamped to 32 bits; trailing characters
// are ignored. Nothing when no digit can be read.
std::optional<int32_t> parse_thread_count(const char* text);

void write_usage(std::ostream& out);

// Writes the usage text to standard output and ends the run with status 1.
[[noreturn]] void print_usage();
