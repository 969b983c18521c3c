/*
 * Runs the counting threads over one feed. Each takes parts until the feed has none or a stop is
 * requested, and hands every count back to the feed. The constructor starts them,
 * count_unstarted_here does the work of those that failed to start, and join ends the run; without
 * it the destructor stops them.
 */
#include "cluster/part_threads.h"

#include <algorithm>
#include <exception>

#include "solver/stop.h"

namespace {

unsigned count_from_feed(void* argument) {
  auto& thread = *static_cast<CountingThreads::Thread*>(argument);
  std::optional<WorkerSlot> slot;
  if (thread.budget) slot.emplace();
  while (!stop_requested()) {
    const std::optional<std::size_t> part = thread.feed->next();
    if (!part) break;
    thread.feed->counted(*part, thread.parts->count(*part, thread.memo));
  }
  return 0;
}

}  // namespace

CountingThreads::CountingThreads(const CountParts& parts, PartFeed& feed, int32_t threads,
                                 bool budget)
    : threads_(static_cast<std::size_t>(std::max(threads, 1)),
               Thread{&parts, &feed, budget, parts.make_memo()}),
      handles_(threads_.size()) {
  // Made before any thread starts, since each thread creates its WorkerSlot ahead of its first
  // part.
  if (budget) create_worker_semaphore(static_cast<int32_t>(threads_.size()));
  for (std::size_t i = 0; i < threads_.size(); ++i)
    handles_[i] = start_thread(count_from_feed, &threads_[i], parts.stack_times());
}

CountingThreads::~CountingThreads() {
  if (joined_) return;
  request_stop();
  for (ThreadHandle& handle : handles_) join_thread(handle);
}

int32_t CountingThreads::started() const {
  return static_cast<int32_t>(std::count_if(handles_.begin(), handles_.end(),
                                            [](const ThreadHandle& h) { return h.started; }));
}

void CountingThreads::count_unstarted_here() {
  for (std::size_t i = 0; i < threads_.size(); ++i)
    if (!handles_[i].started) count_from_feed(&threads_[i]);
}

void CountingThreads::join() {
  std::exception_ptr failure;
  // Every thread is joined before the rethrow, because they all use threads_; joined_ is set first
  // so that the destructor does not join again.
  for (ThreadHandle& handle : handles_)
    if (std::exception_ptr ended = join_thread(handle); ended && !failure) failure = ended;
  joined_ = true;
  if (failure) std::rethrow_exception(failure);
}
