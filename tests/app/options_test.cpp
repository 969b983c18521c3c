#include "app/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<const char*> arguments;  // after the command name
  std::optional<Options> expected;     // nothing: a bad command line
};

Options options(RunMode mode, bool verbose, int32_t threads) {
  return Options{mode, verbose, threads};
}

TEST(ScanOptions, SettlesOneModeOrRefusesTheCommandLine) {
  const Case cases[] = {
      {{}, options(RunMode::count, false, 0)},
      {{"-count"}, options(RunMode::count, false, 0)},
      {{"-verbose", "-count", "-verbose"}, options(RunMode::count, true, 0)},
      {{"-vrml"}, options(RunMode::vrml_files, false, 0)},
      {{"-vrml", "-verbose", "-threads", "2"}, options(RunMode::vrml_files, true, 2)},
      {{"-displayinput"}, options(RunMode::display_text, false, 0)},
      {{"-vrml", "-verbose", "-displayinput", "-threads", "3"},
       options(RunMode::display_vrml, true, 3)},
      {{"-displayinput", "-vrml", "-displayinput"}, options(RunMode::display_vrml, false, 0)},
      // -threads: read as strtol reads base 10, clamped to 32 bits; the last one holds.
      {{"-count", "-threads", "12"}, options(RunMode::count, false, 12)},
      {{"-threads", "3", "-threads", "100"}, options(RunMode::count, false, 100)},
      {{"-threads", "-1"}, options(RunMode::count, false, -1)},
      {{"-threads", "0"}, options(RunMode::count, false, 0)},
      {{"-threads", "4x"}, options(RunMode::count, false, 4)},
      {{"-threads", " +3"}, options(RunMode::count, false, 3)},
      {{"-threads", "\t\n-2"}, options(RunMode::count, false, -2)},
      {{"-threads", "2147483647"}, options(RunMode::count, false, INT32_MAX)},
      {{"-threads", "2147483648"}, options(RunMode::count, false, INT32_MAX)},
      {{"-threads", "-99999999999"}, options(RunMode::count, false, INT32_MIN)},
      {{"-threads", "99999999999999999999999"}, options(RunMode::count, false, INT32_MAX)},
      {{"-threads", "007"}, options(RunMode::count, false, 7)},
      {{"-threads", "0x10"}, options(RunMode::count, false, 0)},
      // Refused: unknown or inexact words, a -threads without a number, -count with a mode.
      {{"-?"}, std::nullopt},
      {{"-Count"}, std::nullopt},
      {{"--count"}, std::nullopt},
      {{"count"}, std::nullopt},
      {{""}, std::nullopt},
      {{"-count", "-vrml"}, std::nullopt},
      {{"-displayinput", "-count"}, std::nullopt},
      {{"-threads"}, std::nullopt},
      {{"-threads", ""}, std::nullopt},
      {{"-threads", " "}, std::nullopt},
      {{"-threads", "-"}, std::nullopt},
      {{"-threads", "+x"}, std::nullopt},
      {{"-threads", "-vrml"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string line = "kelm";
    for (const char* argument : c.arguments) line += std::string(" [") + argument + "]";
    SCOPED_TRACE(line);
    std::vector<const char*> argv{"kelm"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto scanned = scan_options(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(scanned.has_value(), c.expected.has_value());
    if (!scanned) continue;
    EXPECT_EQ(scanned->mode, c.expected->mode);
    EXPECT_EQ(scanned->verbose, c.expected->verbose);
    EXPECT_EQ(scanned->threads, c.expected->threads);
  }
}

}  // namespace
