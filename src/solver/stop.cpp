/*
 * One process-wide atomic flag is raised, polled and lowered in relaxed order, so it publishes no
 * other data.
 */
#include "solver/stop.h"

#include <atomic>

namespace {
std::atomic<bool> stop_flag{false};
}  // namespace

void request_stop() {
  stop_flag.store(true, std::memory_order_relaxed);
}

bool stop_requested() {
  return stop_flag.load(std::memory_order_relaxed);
}

void clear_stop_request() {
  stop_flag.store(false, std::memory_order_relaxed);
}
