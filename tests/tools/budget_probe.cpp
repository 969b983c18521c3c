// Joins a thread budget as a parallel count does and shows its count at each step.
// Usage: budget_probe NAME N [hold]   (hold: keep the count until killed)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solver/threads.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: budget_probe NAME N [hold]\n");
    return 1;
  }
  create_worker_semaphore_named(argv[1], static_cast<int32_t>(std::atoi(argv[2])));
  std::printf("count %d\n", worker_budget_count());
  std::fflush(stdout);
  {
    const WorkerSlot slot;
    std::printf("held %d\n", worker_budget_count());
    std::fflush(stdout);
    if (argc > 3 && std::strcmp(argv[3], "hold") == 0)
      for (;;) pause();
  }
  std::printf("released %d\n", worker_budget_count());
  return 0;
}
