#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The parts of a parallel listing, taken one at a time by whichever slot is free. Each worker's
// parts are taken in that worker's order (as held_lines.h needs); the next part is always the next
// one of the worker with the most weight left, so that the largest shares are begun first and no
// worker's parts are left to the end. Made before any slot starts; `take` may be called from any
// thread and allocates nothing.
class PartQueue {
 public:
  // part_worker[p] and weight[p]: the worker and the weight of part p; each worker's parts follow
  // one another in its order.
  PartQueue(const std::vector<int32_t>& part_worker, const std::vector<uint64_t>& weight);

  // The next part, or -1 when none is left.
  int32_t take();
  // The weight of every part.
  uint64_t total() const { return total_; }
  uint64_t weight(int32_t part) const { return weight_[static_cast<std::size_t>(part)]; }

 private:
  std::vector<uint64_t> weight_;
  uint64_t total_ = 0;
  std::mutex mutex_;
  // By worker, under the mutex: its next part, one past its last, and the weight it has left.
  std::vector<std::size_t> next_;
  std::vector<std::size_t> end_;
  std::vector<uint64_t> left_;
};
