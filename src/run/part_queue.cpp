/*
 * Hands out parts from one range of part indices per worker, which requires each worker's parts to
 * be contiguous.
 */
#include "run/part_queue.h"

#include <algorithm>
#include <cassert>

PartQueue::PartQueue(const std::vector<int32_t>& part_worker, const std::vector<uint64_t>& weight)
    : weight_(weight) {
  assert(part_worker.size() == weight.size());
  int32_t workers = 0;
  for (const int32_t w : part_worker) workers = std::max(workers, w + 1);
  next_.assign(static_cast<std::size_t>(workers), 0);
  end_.assign(static_cast<std::size_t>(workers), 0);
  left_.assign(static_cast<std::size_t>(workers), 0);
  // Walking backwards, the first part met sets a worker's end and the last its start: workers 0,
  // 0, 1 give [0, 2) and [2, 3).
  for (std::size_t p = part_worker.size(); p-- > 0;) {
    const auto w = static_cast<std::size_t>(part_worker[p]);
    next_[w] = p;
    if (end_[w] == 0) end_[w] = p + 1;
    left_[w] += weight_[p];
    total_ += weight_[p];
  }
}

int32_t PartQueue::take() {
  const std::lock_guard<std::mutex> guard(mutex_);
  std::size_t best = next_.size();
  // Ties go to the lowest worker; a worker whose remaining weight is 0 still gets its parts taken.
  for (std::size_t w = 0; w < next_.size(); ++w)
    if (next_[w] < end_[w] && (best == next_.size() || left_[w] > left_[best])) best = w;
  if (best == next_.size()) return -1;
  const std::size_t part = next_[best]++;
  left_[best] -= weight_[part];
  return static_cast<int32_t>(part);
}
