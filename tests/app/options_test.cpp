/*
 * Checks what scan_options makes of a command line, row by row from two tables. A row pairs the
 * words after the command name with either the options they settle or the message that refuses
 * them. The loops put a command name in front, scan, check first that the result is of the
 * expected kind, and only then compare message or fields. The first table covers modes, threads,
 * the puzzle and solution views; the second covers a count in parts and the merge, whose fields
 * expect_same leaves out.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

// An accepted command line: what it settles, or a refused one: the line that says why.
using Expected = std::variant<Options, std::string>;

struct Case {
  std::vector<const char*> arguments;  // after the command name
  Expected expected;
};

// Derives vrml from the mode, since -vrml is expected to set the flag both on its own and with
// -displayinput. Fields not set here keep the defaults of Options, so a row also checks that
// options it does not give stay at them.
Options options(RunMode mode, bool verbose, int32_t threads) {
  Options settled;
  settled.mode = mode;
  settled.verbose = verbose;
  settled.threads = threads;
  settled.vrml = mode == RunMode::vrml_files || mode == RunMode::display_vrml;
  return settled;
}

// -solution N, with its files; without -solution, the files of -displayinput.
Options views(uint64_t solution, bool vrml, bool html, bool gltf) {
  // A solution of 0 stands for no -solution, which works because the scan refuses 0 as a number. A
  // nonzero one decides the mode whatever the flags; otherwise vrml picks between the two display
  // modes. So views(0, false, false, true), for -displayinput with -gltf, expects display_text.
  Options settled = options(solution != 0 ? RunMode::solution
                            : vrml        ? RunMode::display_vrml
                                          : RunMode::display_text,
                            false, 0);
  settled.solution = solution;
  // Replaces what options() derived: in solution mode that is false, yet -solution 3 with -vrml
  // must settle it as true.
  settled.vrml = vrml;
  settled.html = html;
  settled.gltf = gltf;
  return settled;
}

Options puzzle(const char* pieces, const char* shape, const BoxSize& box, bool mirror,
               RunMode mode = RunMode::count) {
  Options settled = options(mode, false, 0);
  settled.pieces = pieces;
  settled.shape = shape;
  settled.box = box;
  settled.mirror = mirror;
  return settled;
}

// The box expected when no -box is given, with -shape too. Rows built by options() compare the
// scanned box with the default of Options itself; the rows that name this constant are what pin it
// to 3, 4, 5.
const BoxSize BUILT_IN_BOX{3, 4, 5};

Options kept_in_plane(Options settled) {
  settled.planar = true;
  return settled;
}

// Uses EXPECT throughout, so that one run shows every compared field that differs. A field new to
// Options goes unchecked in the first table until a line here compares it.
void expect_same(const Options& scanned, const Options& expected) {
  EXPECT_EQ(scanned.mode, expected.mode);
  EXPECT_EQ(scanned.verbose, expected.verbose);
  EXPECT_EQ(scanned.threads, expected.threads);
  EXPECT_EQ(scanned.pieces, expected.pieces);
  EXPECT_EQ(scanned.shape, expected.shape);
  EXPECT_EQ(scanned.box.x, expected.box.x);
  EXPECT_EQ(scanned.box.y, expected.box.y);
  EXPECT_EQ(scanned.box.z, expected.box.z);
  EXPECT_EQ(scanned.mirror, expected.mirror);
  EXPECT_EQ(scanned.planar, expected.planar);
  EXPECT_EQ(scanned.solution, expected.solution);
  EXPECT_EQ(scanned.vrml, expected.vrml);
  EXPECT_EQ(scanned.html, expected.html);
  EXPECT_EQ(scanned.gltf, expected.gltf);
}

TEST(ScanOptions, SettlesOneModeOrSaysWhatIsWrong) {
  const std::string box_needs = "-box needs XxYxZ, three positive numbers";
  // Overflow is treated in two ways. -threads and -box clamp: 2147483648, one above INT32_MAX,
  // settles as INT32_MAX, and so does 99999999999 as a box side. -solution refuses:
  // 18446744073709551615 is UINT64_MAX and accepted, one more is an error. Trailing text differs
  // likewise: -threads 4x gives 4 and 0x10 gives 0, while -box and -solution refuse it. -threads
  // takes the next word even if it looks like an option, so -threads -vrml is a bad number, not a
  // missing one.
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
      // The puzzle: files taken as they stand (even one named like an option), the box read
      // strictly, the last of each holding.
      {{"-pieces", "p.txt"}, puzzle("p.txt", "", BUILT_IN_BOX, false)},
      {{"-pieces", "-"}, puzzle("-", "", BUILT_IN_BOX, false)},
      {{"-pieces", "-vrml", "-pieces", "q"}, puzzle("q", "", BUILT_IN_BOX, false)},
      {{"-shape", "s", "-mirror", "-mirror"}, puzzle("", "s", BUILT_IN_BOX, true)},
      {{"-pieces", "-", "-shape", "s"}, puzzle("-", "s", BUILT_IN_BOX, false)},
      {{"-box", "6x10x1"}, puzzle("", "", {6, 10, 1}, false)},
      {{"-box", "2x2x2", "-box", "007x1x12"}, puzzle("", "", {7, 1, 12}, false)},
      {{"-box", "99999999999x1x1"}, puzzle("", "", {INT32_MAX, 1, 1}, false)},
      {{"-displayinput", "-pieces", "p", "-box", "1x1x1"},
       puzzle("p", "", {1, 1, 1}, false, RunMode::display_text)},
      {{"-planar", "-pieces", "p", "-box", "4x7x1"},
       kept_in_plane(puzzle("p", "", {4, 7, 1}, false))},
      {{"-mirror", "-planar", "-shape", "s", "-planar"},
       kept_in_plane(puzzle("", "s", BUILT_IN_BOX, true))},
      {{"-planar", "-displayinput"}, kept_in_plane(options(RunMode::display_text, false, 0))},
      // Refused: unknown or inexact words, an option without its value, -count with a mode.
      {{"-solution", "1"}, views(1, false, false, false)},
      {{"-solution", "7", "-solution", "0012", "-verbose"},
       [] {
         // views() has no parameter for verbose, so a lambda called on the spot sets it. The 12
         // comes from 0012, which replaces the earlier 7 and is read as decimal despite its zeros.
         Options o = views(12, false, false, false);
         o.verbose = true;
         return o;
       }()},
      {{"-solution", "18446744073709551615", "-vrml"}, views(UINT64_MAX, true, false, false)},
      {{"-vrml", "-solution", "3"}, views(3, true, false, false)},
      {{"-gltf", "-solution", "3"}, views(3, false, false, true)},
      {{"-displayinput", "-gltf"}, views(0, false, false, true)},
      {{"-gltf", "-displayinput", "-vrml"}, views(0, true, false, true)},
      {{"-html", "-solution", "9", "-gltf", "-vrml"}, views(9, true, true, true)},
      {{"-displayinput", "-html"}, views(0, false, true, false)},
      {{"-?"}, ""},
      {{"-count", "-?", "-vrml"}, ""},
      {{"-Count"}, "unknown option '-Count'"},
      {{"--count"}, "unknown option '--count'"},
      {{"--help"}, "unknown option '--help'"},
      {{"count"}, "unknown option 'count'"},
      {{""}, "unknown option ''"},
      {{"-count", "-Verbose", "-x"}, "unknown option '-Verbose'"},
      {{"-count", "-vrml"}, "-count cannot be combined with -vrml"},
      {{"-vrml", "-count"}, "-count cannot be combined with -vrml"},
      {{"-displayinput", "-count"}, "-count cannot be combined with -displayinput"},
      {{"-threads"}, "-threads needs a number"},
      {{"-threads", ""}, "-threads needs a number, not ''"},
      {{"-threads", " "}, "-threads needs a number, not ' '"},
      {{"-threads", "-"}, "-threads needs a number, not '-'"},
      {{"-threads", "+x"}, "-threads needs a number, not '+x'"},
      {{"-threads", "abc"}, "-threads needs a number, not 'abc'"},
      {{"-threads", "-vrml"}, "-threads needs a number, not '-vrml'"},
      {{"-pieces"}, "-pieces needs a file name"},
      {{"-pieces", ""}, "-pieces needs a file name, not ''"},
      {{"-vrml", "-shape"}, "-shape needs a file name"},
      {{"-box"}, box_needs},
      {{"-box", "3x4"}, box_needs + ", not '3x4'"},
      {{"-box", "0x4x5"}, box_needs + ", not '0x4x5'"},
      {{"-box", "9x9x9x"}, box_needs + ", not '9x9x9x'"},
      {{"-box", "3x4x5 "}, box_needs + ", not '3x4x5 '"},
      {{"-box", " 3x4x5"}, box_needs + ", not ' 3x4x5'"},
      {{"-box", "+3x4x5"}, box_needs + ", not '+3x4x5'"},
      {{"-box", "3X4X5"}, box_needs + ", not '3X4X5'"},
      {{"-box", "3x-4x5"}, box_needs + ", not '3x-4x5'"},
      {{"-box", "3xx4x5"}, box_needs + ", not '3xx4x5'"},
      {{"-box", "x4x5"}, box_needs + ", not 'x4x5'"},
      {{"-box", "3x4x"}, box_needs + ", not '3x4x'"},
      {{"-box", "-vrml"}, box_needs + ", not '-vrml'"},
      {{"-box", "2x2x2", "-shape", "s"}, "-box cannot be combined with -shape"},
      {{"-shape", "s", "-box", "2x2x2"}, "-box cannot be combined with -shape"},
      {{"-pieces", "-", "-shape", "-"}, "-pieces and -shape cannot both read standard input"},
      {{"-solution"}, "-solution needs a positive number"},
      {{"-solution", "0"}, "-solution needs a positive number, not '0'"},
      {{"-solution", "-1"}, "-solution needs a positive number, not '-1'"},
      {{"-solution", "+1"}, "-solution needs a positive number, not '+1'"},
      {{"-solution", "1x"}, "-solution needs a positive number, not '1x'"},
      {{"-solution", " 1"}, "-solution needs a positive number, not ' 1'"},
      {{"-solution", "18446744073709551616"},
       "-solution needs a positive number, not '18446744073709551616'"},
      {{"-solution", "2", "-count"}, "-count cannot be combined with -solution"},
      {{"-displayinput", "-solution", "2"}, "-solution cannot be combined with -displayinput"},
      {{"-gltf"}, "-gltf needs -solution N or -displayinput"},
      {{"-vrml", "-gltf"}, "-gltf needs -solution N or -displayinput"},
      {{"-html", "-gltf"}, "-html needs -solution N or -displayinput"},
  };
  for (const Case& c : cases) {
    std::string line = "kelm";
    // Brackets keep empty and blank words visible in a failure: -threads with one blank reads kelm
    // [-threads] [ ].
    for (const char* argument : c.arguments) line += std::string(" [") + argument + "]";
    SCOPED_TRACE(line);
    // The scan gets the command name as word 0, as main would. Unlike main's argv, this array has
    // no null pointer after its last word, so the count passed with it is the only bound: for
    // -threads alone it is 2, and index 2 lies past the end.
    std::vector<const char*> argv{"kelm"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const auto scanned = scan_options(static_cast<int>(argv.size()), argv.data());
    // Equal indices mean the same kind only while both variants hold the options first and the
    // refusal second. ASSERT ends the test here on a mismatch, as std::get below would throw on
    // the wrong alternative.
    ASSERT_EQ(scanned.index(), c.expected.index());
    if (const auto* fault = std::get_if<CommandLineFault>(&scanned))
      EXPECT_EQ(fault->message, std::get<std::string>(c.expected));
    else
      expect_same(std::get<Options>(scanned), std::get<Options>(c.expected));
  }
}

}  // namespace

namespace {

// The options of a count in parts, and the merge: what each settles, or why it is refused.
TEST(ScanOptions, SettlesACountInPartsOrSaysWhatIsWrong) {
  // Holds just the fields this table compares; -threads 2 in the first row shows that the option
  // is accepted with -part, not what it settles.
  struct Settled {
    std::string part;  // the slice's name, empty for none
    std::size_t split = 0;
    std::string journal;
    bool mpi = false;
    std::vector<std::string> merge;
  };
  // The last -part holds, so 1/1 and then 28/28 settles 28/28. -journal takes its next word as a
  // name even if it is -vrml, whereas -merge refuses -mpi as a name but accepts ./-mpi. The limits
  // of -split are tried from both sides: 10000000 passes, 0 and 10000001 do not.
  const struct {
    std::vector<const char*> arguments;
    std::variant<Settled, std::string> expected;
  } cases[] = {
      {{"-part", "3/7", "-threads", "2"}, Settled{"3/7", 0, "", false, {}}},
      {{"-part", "1/1", "-part", "28/28"}, Settled{"28/28", 0, "", false, {}}},
      {{"-split", "10000000"}, Settled{"", 10000000, "", false, {}}},
      {{"-journal", "-vrml", "-mpi"}, Settled{"", 0, "-vrml", true, {}}},
      {{"-merge", "a", "./-mpi"}, Settled{"", 0, "", false, {"a", "./-mpi"}}},
      {{"-part"}, "-part needs i/K, slice i of K (1 <= i <= K)"},
      {{"-part", "0/3"}, "-part needs i/K, slice i of K (1 <= i <= K), not '0/3'"},
      {{"-part", "2"}, "-part needs i/K, slice i of K (1 <= i <= K), not '2'"},
      {{"-split", "0"}, "-split needs a number of parts from 1 to 10000000, not '0'"},
      {{"-split", "10000001"}, "-split needs a number of parts from 1 to 10000000, not '10000001'"},
      {{"-journal", ""}, "-journal needs a file name, not ''"},
      {{"-merge"}, "-merge needs a file name"},
      {{"-mirror", "-merge", "a"}, "-merge cannot be combined with other options"},
      {{"-merge", "a", "-mpi"}, "-merge needs a file name, not '-mpi'"},
      {{"-merge", "a", "-?"}, "-merge needs a file name, not '-?'"},
      {{"-mpi", "-verbose"}, "-mpi cannot be combined with -verbose"},
      {{"-journal", "j", "-part", "1/2", "-vrml"}, "-journal cannot be combined with -vrml"},
      {{"-displayinput", "-split", "9"}, "-split cannot be combined with -displayinput"},
      {{"-mpi", "-shape", "-"}, "-mpi cannot read the puzzle from standard input"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"kelm"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The trace shows only a row's first word; the guard keeps index 0 from being read in a row
    // without words.
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
    const auto scanned = scan_options(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(scanned.index(), c.expected.index());
    if (const auto* fault = std::get_if<CommandLineFault>(&scanned)) {
      EXPECT_EQ(fault->message, std::get<std::string>(c.expected));
      continue;
    }
    const Options& options = std::get<Options>(scanned);
    const Settled& settled = std::get<Settled>(c.expected);
    // The name can be read only when a part was settled; without one, the empty name is compared
    // with the row's.
    EXPECT_EQ(options.part ? options.part->name() : "", settled.part);
    EXPECT_EQ(options.split, settled.split);
    EXPECT_EQ(options.journal, settled.journal);
    EXPECT_EQ(options.mpi, settled.mpi);
    EXPECT_EQ(options.merge, settled.merge);
    // The table has no column for the mode: files to merge imply RunMode::merge, and the other
    // accepted rows must stay at count, so -part, -split, -journal and -mpi leave the mode alone.
    EXPECT_EQ(options.mode, settled.merge.empty() ? RunMode::count : RunMode::merge);
  }
}

}  // namespace
