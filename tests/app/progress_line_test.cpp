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

}  // namespace
