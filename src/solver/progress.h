#pragma once

#include <atomic>
#include <cstdint>

// How far the work of this process has come, for a progress line. The searches add the work that
// they plan to `planned` before they start it and add to `done` as they finish it, in units of
// their own choosing (done never passes planned once a search has finished); the solution-file
// writer counts what it has written. Every field only grows during a run; readers on other
// threads take relaxed loads and may see the fields at slightly different moments.
struct RunProgress {
  std::atomic<uint64_t> planned{0};
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> files{0};
  std::atomic<uint64_t> bytes{0};
};

RunProgress& run_progress();
