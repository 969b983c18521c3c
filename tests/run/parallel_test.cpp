#include "run/parallel.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "own_budget.h"
#include "run/count.h"
#include "run/thread_budget.h"
#include "solver/stop.h"
#include "solver_support.h"

namespace {

// The built-in set with every piece cut to some of its orientations: a tree that twelve workers
// search in a moment, also under the thread sanitizer.
OrientationTableHolder thinned_table() {
  auto table = builtin_table();
  std::mt19937 random(7);
  thin_orientations(table.get(), [&random] { return random() % 3 != 0; });
  return table;
}

TEST(CountSolutionsParallel, EveryBudgetGivesTheSingleThreadedCount) {
  const auto table = thinned_table();
  const int32_t expected = count_solutions(table.get(), nullptr);
  ASSERT_GT(expected, 0);
  for (const int32_t n : {1, 3, 12, 100, -1, -2, 2147483647}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(count_solutions_parallel(table.get(), n, nullptr), expected);
  }
}

TEST(CountSolutionsParallel, EachWorkerNumbersItsOwnWholeLines) {
  const auto table = thinned_table();
  std::ostringstream single;
  const int32_t expected = count_solutions(table.get(), &single);
  std::ostringstream out;
  ASSERT_EQ(count_solutions_parallel(table.get(), 4, &out), expected);

  // Per worker (the first placement's piece) the numbers run 1, 2, 3 ... in order, and the
  // solutions come in the order of the single-threaded list.
  const std::regex whole(R"(#(\d+) ((\d+)[a-x](\.\d+[a-x]){11}) @.{24})");
  const auto by_worker = [&whole](const std::string& text, bool numbered_per_worker) {
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, whole)) << line;
      auto& worker = lines[match[3]];
      worker.push_back(match[2]);
      if (numbered_per_worker) {
        EXPECT_EQ(std::stoi(match[1]), static_cast<int32_t>(worker.size()));
      }
    }
    return lines;
  };
  const auto workers = by_worker(out.str(), true);
  EXPECT_EQ(workers, by_worker(single.str(), false));
  std::size_t sum = 0;
  for (const auto& [worker, lines] : workers) sum += lines.size();
  EXPECT_EQ(sum, static_cast<std::size_t>(expected));
}

// Thread starts that fail after the first `starts_left`: by an exception (as when memory runs
// out) or by a thread that cannot be had. Every thread it starts is counted while it runs.
std::atomic<int32_t> starts_left{0};
std::atomic<bool> starts_throw{false};
std::atomic<int32_t> running{0};
std::atomic<int32_t> ran{0};

struct CountedStart {
  ThreadRoutine routine;
  void* argument;
};
CountedStart counted_starts[PIECE_COUNT];

unsigned run_counted(void* start) {
  const auto& s = *static_cast<CountedStart*>(start);
  ++running;
  ++ran;
  // Long enough that a thread left running when the start-up fails would still be inside.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.routine(s.argument);
  --running;
  return 0;
}

ThreadHandle failing_start(ThreadRoutine routine, void* argument) {
  const int32_t k = starts_left--;
  if (k <= 0) {
    if (starts_throw) throw std::bad_alloc();
    return {};
  }
  auto& start = counted_starts[k - 1];
  start = {routine, argument};
  return start_thread(run_counted, &start);
}

class FailingThreadStarts : public testing::Test {
 protected:
  void SetUp() override {
    running = 0;
    ran = 0;
    use_thread_starter(failing_start);
  }
  void TearDown() override {
    use_thread_starter(start_thread);
    clear_stop_request();
  }
};

TEST_F(FailingThreadStarts, AThreadThatCannotStartHasItsShareSearchedAnyway) {
  const auto table = thinned_table();
  const int32_t expected = count_solutions(table.get(), nullptr);
  std::ostringstream single;
  count_solutions(table.get(), &single);
  for (const int32_t started : {0, 1, 5}) {
    SCOPED_TRACE(started);
    starts_throw = false;
    starts_left = started;
    EXPECT_EQ(count_solutions_parallel(table.get(), 12, nullptr), expected);
    starts_left = started;
    std::ostringstream lines;
    EXPECT_EQ(count_solutions_parallel(table.get(), 12, &lines), expected);
    const std::string text = lines.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), expected);
    EXPECT_EQ(running, 0);
  }
}

TEST_F(FailingThreadStarts, AnExceptionWhileStartingLeavesNoThreadRunning) {
  const auto table = thinned_table();
  std::ostringstream lines;
  for (std::ostream* stream :
       {static_cast<std::ostream*>(nullptr), static_cast<std::ostream*>(&lines)}) {
    SCOPED_TRACE(stream == nullptr ? "count" : "lines");
    starts_throw = true;
    starts_left = 4;
    ran = 0;
    EXPECT_THROW(count_solutions_parallel(table.get(), 12, stream), std::bad_alloc);
    // The started threads were joined before the exception left: none runs on the freed tables.
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(running, 0);
    EXPECT_TRUE(stop_requested());
    clear_stop_request();
  }
}

TEST(WorkerBudget, SlotsTakeAndReturnCounts) {
  const char* name = test_budget().c_str();
  create_worker_semaphore_named(name, 3);
  ASSERT_EQ(worker_budget_count(), 3);
  {
    const WorkerSlot first;
    const WorkerSlot second;
    EXPECT_EQ(worker_budget_count(), 1);
  }
  EXPECT_EQ(worker_budget_count(), 3);
  // A second join while this process holds the budget leaves its count alone.
  create_worker_semaphore_named(name, 7);
  EXPECT_EQ(worker_budget_count(), 3);
  for (const int32_t n : {0, -2}) {
    create_worker_semaphore_named(name, n);
    EXPECT_EQ(worker_budget_count(), -1);
    const WorkerSlot unthrottled;  // waits for nothing
  }
  remove_worker_budget(name);
  EXPECT_FALSE(read_worker_budget(name));
}

// The notices of the budget, as a user would read them.
std::mutex notices_mutex;
std::vector<std::string> notices;

void collect_notice(BudgetNotice notice, const char* what, const char* why) {
  const std::lock_guard<std::mutex> guard(notices_mutex);
  notices.push_back(std::string(notice == BudgetNotice::unusable ? "unusable " : "waiting ") +
                    what + ": " + why);
}

class WorkerBudgetNotices : public testing::Test {
 protected:
  void SetUp() override {
    notices.clear();
    report_worker_budget_to(collect_notice);
  }
  void TearDown() override {
    report_worker_budget_to(nullptr);
    clear_stop_request();
  }
  static std::string what() {
    char text[40];
    std::snprintf(text, sizeof text, "thread budget 0x%08x",
                  static_cast<unsigned>(worker_budget_key(test_budget().c_str(), geteuid())));
    return text;
  }
};

// The most slots held at once when `threads` threads each take one for a moment.
int32_t most_slots_at_once(int32_t threads) {
  std::atomic<int32_t> inside{0};
  std::atomic<int32_t> most{0};
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int32_t i = 0; i < threads; ++i)
    pool.emplace_back([&inside, &most] {
      const WorkerSlot slot;
      const int32_t now = ++inside;
      for (int32_t seen = most; seen < now && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --inside;
    });
  for (auto& thread : pool) thread.join();
  return most;
}

// A set under the test budget's key, as another run or another program could have left it.
int make_set(int semaphores, int mode) {
  return semget(worker_budget_key(test_budget().c_str(), geteuid()), semaphores,
                IPC_CREAT | IPC_EXCL | mode);
}

TEST_F(WorkerBudgetNotices, NoRunSearchesWithMoreWorkersThanItsOwnN) {
  struct Case {
    const char* what;
    int semaphores;
    int mode;
    const char* why;  // of the one notice, or null for none
  };
  const Case cases[] = {
      {"a budget that a killed run left larger", 3, 0600, nullptr},
      {"a set of another mode", 3, 0644, "mode 0644, not 0600"},
      {"a set of another size", 2, 0600, "2 semaphores, not 3"},
  };
  const auto table = thinned_table();
  const int32_t expected = count_solutions(table.get(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    const int id = make_set(c.semaphores, c.mode);
    ASSERT_GE(id, 0);
    for (const int32_t n : {1, 2}) {
      SCOPED_TRACE(n);
      create_worker_semaphore_named(test_budget().c_str(), n);
      // Twelve free counts, as a budget of 12 is left when the run that set it is killed.
      ASSERT_EQ(semctl(id, 0, SETVAL, 12), 0);
      EXPECT_EQ(most_slots_at_once(6), n);
    }
    if (c.why != nullptr) {
      EXPECT_EQ(
          notices,
          (std::vector<std::string>{
              "unusable " + what() + ": " + c.why + "; this run alone is limited to 1 worker",
              "unusable " + what() + ": " + c.why + "; this run alone is limited to 2 workers"}));
    } else {
      EXPECT_EQ(notices, std::vector<std::string>{});
    }
    EXPECT_EQ(count_solutions_parallel(table.get(), 3, nullptr), expected);
    semctl(id, 0, IPC_RMID);
  }
}

// Plays another run that has joined the budget and holds its only count.
class OtherRun {
 public:
  OtherRun() : id_(semget(worker_budget_key(test_budget().c_str(), geteuid()), 0, 0)) {
    sembuf join[2] = {{0, -1, 0}, {1, 1, 0}};
    holding_ = id_ >= 0 && semop(id_, join, 2) == 0;
  }
  ~OtherRun() { release(); }
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;
  bool holding() const { return holding_; }
  void release() {
    sembuf leave[2] = {{0, 1, 0}, {1, -1, 0}};
    if (holding_ && semop(id_, leave, 2) == 0) holding_ = false;
  }

 private:
  int id_;
  bool holding_ = false;
};

TEST_F(WorkerBudgetNotices, AWaitForOtherRunsIsToldOnce) {
  create_worker_semaphore_named(test_budget().c_str(), 1);
  OtherRun other;
  ASSERT_TRUE(other.holding());
  std::atomic<int32_t> searched{0};
  std::thread first([&searched] {
    const WorkerSlot slot;
    ++searched;
  });
  std::thread second([&searched] {
    const WorkerSlot slot;
    ++searched;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  EXPECT_EQ(searched, 0);
  other.release();
  first.join();
  second.join();
  EXPECT_EQ(searched, 2);
  EXPECT_EQ(notices, std::vector<std::string>{
                         "waiting " + what() +
                         ": waiting for a worker slot that 1 other run of this user holds (a "
                         "stopped run keeps its slots)"});
}

TEST_F(WorkerBudgetNotices, AStopEndsEveryWaitAtOnce) {
  create_worker_semaphore_named(test_budget().c_str(), 1);
  OtherRun other;
  ASSERT_TRUE(other.holding());
  const auto wait_for_slot = [] {
    const WorkerSlot slot;
    EXPECT_TRUE(stop_requested());
  };
  // One waits for the shared count, the other for the run's own place.
  std::thread first(wait_for_slot);
  std::thread second(wait_for_slot);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto stop = std::chrono::steady_clock::now();
  request_stop();
  first.join();
  second.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(500));
  EXPECT_EQ(worker_budget_count(), 0);  // the other run's count is still out, nothing taken
  EXPECT_EQ(notices, std::vector<std::string>{});
}

// A set whose lock another process left taken: the join waits, says so once after about two
// seconds, and a stop request ends the wait, the run holding no budget.
TEST_F(WorkerBudgetNotices, ALockLeftTakenIsToldAndAStopEndsTheWait) {
  create_worker_semaphore_named(test_budget().c_str(), 1);
  const int id = semget(worker_budget_key(test_budget().c_str(), geteuid()), 0, 0);
  ASSERT_GE(id, 0);
  ASSERT_EQ(semctl(id, 2, SETVAL, 1), 0);  // the lock, taken by nobody who will give it back
  std::thread joiner([] { create_worker_semaphore_named(test_budget().c_str(), 1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  const auto stop = std::chrono::steady_clock::now();
  request_stop();
  joiner.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(500));
  EXPECT_EQ(worker_budget_count(), -1);
  EXPECT_EQ(notices, std::vector<std::string>{"waiting " + what() +
                                              ": waiting for the budget's lock, which another "
                                              "process holds"});
  EXPECT_EQ(semctl(id, 2, SETVAL, 0), 0);
}

// A thread's failure ends that thread alone and reaches the one that joins it, which learns of
// it through the stop request too.
TEST(StartThread, AFailureEndsItsThreadAndReachesTheJoiner) {
  ThreadHandle thread = start_thread([](void*) -> unsigned { throw std::bad_alloc(); }, nullptr);
  ASSERT_TRUE(thread.started);
  const std::exception_ptr failure = join_thread(thread);
  EXPECT_TRUE(stop_requested());
  clear_stop_request();
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::bad_alloc);
  EXPECT_FALSE(join_thread(thread));
}

// Only the thread that registers temporary files may take the ending signals.
TEST(StartThread, StartsWithTheEndingSignalsBlocked) {
  sigset_t mask;
  sigemptyset(&mask);
  ThreadHandle thread = start_thread(
      [](void* seen) -> unsigned {
        pthread_sigmask(SIG_SETMASK, nullptr, static_cast<sigset_t*>(seen));
        return 0;
      },
      &mask);
  ASSERT_TRUE(thread.started);
  EXPECT_FALSE(join_thread(thread));
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGRTMIN}) {
    SCOPED_TRACE(signal);
    EXPECT_TRUE(sigismember(&mask, signal));
  }
  sigset_t own;
  pthread_sigmask(SIG_SETMASK, nullptr, &own);
  EXPECT_FALSE(sigismember(&own, SIGINT));  // the starting thread's own mask is as it was
}

}  // namespace
