#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cluster/count_parts.h"
#include "run/thread_budget.h"

// Parts of a count counted on a few threads that share the count's one copy of the tables, each
// with a memo of its own, as they come from a feed: a list of this process's parts, or the queue
// that a worker rank keeps filled from its master.

// Where the parts come from and where their counts go; called on the counting threads, so it
// takes care of its own locking. `next` may wait for a part; it answers nothing once no part is
// left (or a stop was requested), and from then on to every thread.
class PartFeed {
 public:
  virtual std::optional<std::size_t> next() = 0;
  virtual void counted(std::size_t part, SolutionCount count) = 0;

 protected:
  ~PartFeed() = default;
};

// Counts what the feed hands out on `threads` threads (at least one), started at once: under the
// user's thread budget (thread_budget.h) with `budget`, unthrottled without (a rank's threads are
// placed by the MPI launcher, and the ranks of one job on one machine must not wait for one
// another's counts). The room of every thread is made before the first starts; none allocates
// once counting. A stop request is made at the first failure of any thread.
class CountingThreads {
 public:
  CountingThreads(const CountParts& parts, PartFeed& feed, int32_t threads, bool budget);
  // Asks every thread to stop and waits for it, unless join() did.
  ~CountingThreads();
  CountingThreads(const CountingThreads&) = delete;
  CountingThreads& operator=(const CountingThreads&) = delete;

  // How many threads could be started (a thread limit, no memory for one).
  int32_t started() const;
  // Counts, in turn on the calling thread, the share of each thread that could not be started.
  void count_unstarted_here();
  // Waits until every thread has been told that nothing is left and has ended; rethrows the
  // first exception of any.
  void join();

  struct Thread {
    const CountParts* parts;
    PartFeed* feed;
    bool budget;
    CountParts::Memo memo;
  };

 private:
  std::vector<Thread> threads_;
  std::vector<ThreadHandle> handles_;
  bool joined_ = false;
};
