#include "app/progress_line.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(FormatProgress, SaysWhatIsKnown) {
  struct Case {
    ProgressFigures figures;
    bool show_files;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, milliseconds(12'400)}, false, "searching, 0:12 elapsed"},
      {{12, 0, 0, 0, milliseconds(900)}, false, "0.0% searched, 0:00 elapsed"},
      {{1000, 372, 0, 0, milliseconds(62'000)},
       false,
       "37.2% searched, 1:02 elapsed, about 1:44 left"},
      {{3, 1, 0, 0, milliseconds(3'725'000)},
       false,
       "33.3% searched, 1:02:05 elapsed, about 2:04:10 left"},
      {{12, 12, 0, 0, milliseconds(61'000)}, false, "100.0% searched, 1:01 elapsed"},
      {{12, 15, 0, 0, milliseconds(61'000)}, false, "100.0% searched, 1:01 elapsed"},
      {{0, 0, 0, 0, milliseconds(0)}, true, "searching, 0:00 elapsed, 0 files, 0 B written"},
      {{0, 0, 1, 999, milliseconds(0)}, true, "searching, 0:00 elapsed, 1 file, 999 B written"},
      {{0, 0, 1520, 56'290'000, milliseconds(0)},
       true,
       "searching, 0:00 elapsed, 1520 files, 56.3 MB written"},
      {{0, 0, 409963, 15'200'000'000, milliseconds(0)},
       true,
       "searching, 0:00 elapsed, 409963 files, 15.2 GB written"},
      {{0, 0, 2, 999'960, milliseconds(0)},
       true,
       "searching, 0:00 elapsed, 2 files, 1.0 MB written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_progress(c.figures, c.show_files), c.text);
  }
}

// A -vrml run ends when its writer, which lags behind the search, has written the last file: the
// estimate reads the share of the found solutions that are done, so that "about 0:00 left" comes
// only at the end.
TEST(FormatProgress, EstimatesTheWritingToo) {
  struct Case {
    ProgressFigures figures;
    const char* text;
  };
  const Case cases[] = {
      // The writer has caught up: the search alone decides.
      {{1000, 500, 100, 3'700'000, milliseconds(30'000), 100, 100},
       "50.0% searched, 0:30 elapsed, about 0:30 left, 100 files, 3.7 MB written"},
      // Half of the found solutions are waiting: a quarter of the run is done.
      {{1000, 500, 50, 1'860'000, milliseconds(30'000), 100, 50},
       "50.0% searched, 0:30 elapsed, about 1:30 left, 50 files, 1.9 MB written"},
      // The search has ended with a tenth of its solutions still to write.
      {{12, 12, 900, 33'300'000, milliseconds(90'500), 1000, 900},
       "100.0% searched, 1:30 elapsed, about 0:10 left, 900 files, 33.3 MB written"},
      // Failed files count as done; a figure read ahead of the other is clamped.
      {{12, 12, 990, 36'630'000, milliseconds(90'000), 1000, 1000},
       "100.0% searched, 1:30 elapsed, 990 files, 36.6 MB written"},
      {{12, 12, 1000, 37'000'000, milliseconds(90'000), 1000, 1001},
       "100.0% searched, 1:30 elapsed, 1000 files, 37.0 MB written"},
      // Found but none written yet: no estimate from nothing.
      {{1000, 500, 0, 0, milliseconds(30'000), 10, 0},
       "50.0% searched, 0:30 elapsed, 0 files, 0 B written"},
      // Nothing found yet: the search alone decides.
      {{1000, 250, 0, 0, milliseconds(10'000), 0, 0},
       "25.0% searched, 0:10 elapsed, about 0:30 left, 0 files, 0 B written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_progress(c.figures, true), c.text);
  }
  // Without the files shown, the writer's figures play no part.
  EXPECT_EQ(format_progress({1000, 500, 0, 0, milliseconds(30'000), 100, 50}, false),
            "50.0% searched, 0:30 elapsed, about 0:30 left");
}

}  // namespace

namespace {

TEST(FitProgress, CutsAtTheEndOfAClauseOnly) {
  const std::string line =
      "37.2% searched, 1:02 elapsed, about 1:45 left, 1520 files, 56.3 MB written";
  const struct {
    std::size_t columns;
    std::string fitted;
  } cases[] = {
      {200, line},
      {line.size(), line},
      {line.size() - 1, "37.2% searched, 1:02 elapsed, about 1:45 left, 1520 files"},
      {47, "37.2% searched, 1:02 elapsed, about 1:45 left"},
      {45, "37.2% searched, 1:02 elapsed, about 1:45 left"},
      {44, "37.2% searched, 1:02 elapsed"},
      {14, "37.2% searched"},
      {13, "37.2%"},
      {4, ""},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(fit_progress(line, c.columns), c.fitted);
  }
}

}  // namespace
