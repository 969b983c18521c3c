/*
 * Counts a puzzle part by part and turns the sum, or whatever went wrong, into a PartRunResult. A
 * run settles its role first: a worker rank only counts for the master, while the master or a run
 * of its own opens the journal, takes over the parts finished there and lists the rest of its
 * slice. That list goes either to the other ranks or to local threads, and both ways end in the
 * one Results object. The sum is read only after the counting has ended and the journal is synced.
 * Merging is separate and counts nothing itself.
 */
#include "app/part_run.h"

#include <mutex>
#include <optional>

#include "app/messages.h"
#include "cluster/count_text.h"
#include "cluster/journal.h"
#include "cluster/merge.h"
#include "cluster/part_threads.h"
#include "solver/progress.h"
#include "solver/stop.h"

namespace {

// Where the counts of finished parts go: the sum, and the journal if there is one.
class Results final : public PartSink {
 public:
  explicit Results(Journal* journal) : journal_(journal) {}

  // False means the journal did not take the part; the sum and the progress have already moved on
  // by then. There is no lock here, so LocalParts calls it under its own.
  bool counted(std::size_t part, SolutionCount count) override {
    sum_ += count;
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
    return journal_ == nullptr || journal_->record(part, count);
  }
  // A part counted before, by the journal.
  void taken(SolutionCount count) {
    sum_ += count;
    run_progress().done.fetch_add(1, std::memory_order_relaxed);
  }
  void idle() override {
    if (journal_ != nullptr) journal_->sync_if_due();
  }
  SolutionCount sum() const { return sum_; }

 private:
  Journal* journal_;
  SolutionCount sum_ = 0;
};

// This process's parts, counted on its own threads.
class LocalParts final : public PartFeed {
 public:
  // Keeps references only, so the list and the results must outlive the feed.
  LocalParts(const std::vector<std::size_t>& todo, Results& results)
      : todo_(todo), results_(results) {}

  std::optional<std::size_t> next() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (next_ >= todo_.size()) return std::nullopt;
    return todo_[next_++];
  }
  void counted(std::size_t part, SolutionCount count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A journal that failed leaves the rest uncounted: the run cannot be taken up where it ends.
    if (!results_.counted(part, count)) {
      // With the index at the end, each later next() hands out nothing.
      next_ = todo_.size();
      request_stop();
    }
  }

 private:
  std::mutex mutex_;
  const std::vector<std::size_t>& todo_;
  std::size_t next_ = 0;
  Results& results_;
};

PartRunEnd journal_end(JournalFault::Kind kind) {
  switch (kind) {
    case JournalFault::unusable:
      return PartRunEnd::unwritable;
    case JournalFault::foreign:
      return PartRunEnd::foreign;
    case JournalFault::damaged:
      break;
  }
  return PartRunEnd::damaged;
}

}  // namespace

PartRunResult run_part_count(const Options& options, const Puzzle& puzzle, const RankGroup* ranks) {
  const CountParts parts(puzzle, options.split != 0 ? options.split : DEFAULT_SPLIT);
  const bool master = ranks == nullptr || ranks->rank == 0;
  // Comes before the ranks take different roles, so each of them runs the comparison; only rank 0
  // prints the fault.
  if (ranks != nullptr && !same_count_on_every_rank(parts)) {
    if (master) print_message("the ranks of the job count other puzzles, splits or versions");
    return {PartRunEnd::foreign, {}};
  }
  const int32_t threads = std::max(options.threads, 1);
  if (!master) {
    count_for_master(parts, threads);
    return {PartRunEnd::quiet, {}};
  }
  const Slice slice = options.part.value_or(Slice{});
  std::vector<bool> done(parts.size(), false);
  Journal journal;
  const bool journaled = !options.journal.empty();
  Results results(journaled ? &journal : nullptr);
  // A job of one rank has no workers to hand parts to and counts on local threads.
  const bool spread = ranks != nullptr && ranks->size > 1;
  if (journaled) {
    if (const auto fault =
            journal.open(options.journal, {parts.fingerprint(), parts.size(), slice})) {
      print_failure(options.journal, fault->reason);
      // The other ranks have gone into count_for_master, so the master still does its side of the
      // exchange, with no parts to give.
      if (spread) hand_out_parts(*ranks, {}, results);
      return {journal_end(fault->kind), {}};
    }
    for (const PartCount& part : journal.done()) {
      done[part.part] = true;
      results.taken(part.count);
    }
  }
  std::vector<std::size_t> todo;
  // Slices interleave: the index counts from 1 and parts from 0, so slice 2/4 of 10 parts takes
  // parts 1, 5 and 9.
  for (std::size_t k = slice.index - 1; k < parts.size(); k += slice.of)
    if (!done[k]) todo.push_back(k);
  // Journaled parts are already in the progress as done, so they must be planned too: 15 to count
  // and 10 journaled give 25 planned, and the run starts at 40%.
  run_progress().planned.fetch_add(todo.size() + journal.done().size(), std::memory_order_relaxed);

  if (spread) {
    hand_out_parts(*ranks, todo, results);
  } else {
    LocalParts feed(todo, results);
    // A run of its own counts under the user's thread budget, as -threads does; a lone rank's
    // threads are the launcher's to place.
    CountingThreads counting(parts, feed, threads, ranks == nullptr && options.threads > 0);
    counting.count_unstarted_here();
    // The sum is read without a lock below, so the threads must have ended first.
    counting.join();
  }
  if (journaled && !journal.sync()) {
    print_failure(options.journal, journal.error());
    return {PartRunEnd::unwritable, {}};
  }
  if (!options.part) return {PartRunEnd::done, count_text(results.sum())};
  return {PartRunEnd::done, slice_line({slice, parts.fingerprint(), parts.size(), results.sum()})};
}

PartRunResult run_merge(const std::vector<std::string>& files) {
  const MergeResult merged = merge_counts(files);
  switch (merged.kind) {
    case MergeResult::merged:
      return {PartRunEnd::done, count_text(merged.count)};
    case MergeResult::unreadable:
      print_failure(merged.what, merged.reason);
      return {PartRunEnd::damaged, {}};
    case MergeResult::foreign:
      print_failure(merged.what, merged.reason);
      return {PartRunEnd::foreign, {}};
    case MergeResult::uneven:
      break;
  }
  print_failure(merged.what, merged.reason);
  return {PartRunEnd::uneven, {}};
}
