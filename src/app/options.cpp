#include "app/options.h"

#include <cstring>
#include <iostream>

#include "pieces/saturated.h"

namespace {

bool is(const char* argument, const char* word) {
  return std::strcmp(argument, word) == 0;
}

}  // namespace

std::optional<int32_t> parse_thread_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  int32_t value = 0;
  if (!read_saturated_decimal(text, value)) return std::nullopt;
  return value;
}

std::optional<Options> scan_options(int argc, const char* const* argv) {
  bool count = false;
  bool display = false;
  bool vrml = false;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (is(argument, "-count")) {
      count = true;
    } else if (is(argument, "-displayinput")) {
      display = true;
    } else if (is(argument, "-threads")) {
      if (i + 1 >= argc) return std::nullopt;
      const auto threads = parse_thread_count(argv[++i]);
      if (!threads) return std::nullopt;
      options.threads = *threads;
    } else if (is(argument, "-verbose")) {
      options.verbose = true;
    } else if (is(argument, "-vrml")) {
      vrml = true;
    } else {
      return std::nullopt;  // "-?" and every other word
    }
  }
  if (count && (display || vrml)) return std::nullopt;
  if (display)
    options.mode = vrml ? RunMode::display_vrml : RunMode::display_text;
  else if (vrml && !count)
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

void print_usage() {
  write_usage(std::cout);
  std::cout.flush();
  std::exit(1);
}
