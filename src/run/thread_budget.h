#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

// The few platform services of parallel counting, and nothing else: starting and joining threads
// with a small fixed stack, and the thread budget that all concurrent parallel counts of one user
// share.

using ThreadRoutine = unsigned (*)(void* argument);

// What a started thread runs, and the exception that ended it, if one did; owned by the handle
// until the join.
struct ThreadStart {
  ThreadRoutine routine;
  void* argument;
  std::exception_ptr failure;
};

struct ThreadHandle {
  pthread_t thread{};
  bool started = false;
  std::unique_ptr<ThreadStart> start;
};

// Starts routine(argument) at once on a thread with a stack of stack_times KELM_WORKER_STACK_BYTES
// (64 KiB),
// with the ending signals blocked (run/ending_signals.h). The handle says whether the thread
// could be started; a thread that cannot (no memory for it, a thread limit) is no failure of the
// caller's, who decides what to do instead. Throws nothing.
//
// A routine that throws ends its thread only: the exception is kept for the joiner, and every
// search is asked to stop (solver/stop.h), so that the main thread learns of it at its next
// join, stops the others and reports it once. No thread but the main one ends the process.
ThreadHandle start_thread(ThreadRoutine routine, void* argument,
                          std::size_t stack_times = 1) noexcept;
// Waits without time limit until the thread has ended; does nothing for a thread never started.
// Returns the exception that ended the routine, or null.
std::exception_ptr join_thread(ThreadHandle& handle) noexcept;

// The thread budget is a counting semaphore named after "kelmthreads" and this user, shared by
// every process of the user that counts in parallel at the same time. The first process to join
// it while nobody holds it sets it to its own n; later ones leave the count as they find it. Every
// count taken is returned by the kernel when its process ends, however it ends, so a killed run
// never leaves a stale budget. The object is created readable and writable by its owner only;
// one of that name that this user does not own, or of another mode or size, is not used.
//
// On top of the shared budget each run keeps a limit of its own: never more than its n workers
// search at once, whatever the shared budget holds (a budget set larger by an earlier run, or no
// usable budget at all).
//
// Joining waits while another process holds the budget's lock, without time limit unless a stop
// is requested (solver/stop.h); after about two seconds it says so once (BudgetNotice::waiting).
//
// n of 0 or below gives no budget and no limit: workers then search unthrottled. A shared count
// above the platform's maximum is clamped to it.
void create_worker_semaphore(int32_t n);
// The same budget under another name, so that tests need not share the real one.
void create_worker_semaphore_named(const char* name, int32_t n);
// The name that create_worker_semaphore uses from now on; until then "kelmthreads", or the name in
// the environment variable KELM_TEST_BUDGET where it is set and not empty: tests give themselves
// a budget of their own. The text must outlive every later run.
void use_worker_budget_name(const char* name);
// Removes this user's budget of that name, if it is one that a run would use.
void remove_worker_budget(const char* name);
// The budget's current count, or -1 when this process has none.
int32_t worker_budget_count();

// The System V key of the budget of that name for that user.
key_t worker_budget_key(const char* name, uid_t user);

// What the budget tells the user of a run, as the two halves of "kelm: <what>: <why>".
enum class BudgetNotice {
  unusable,  // once per run: the budget object cannot be used, the run counts under its own n
  waiting,   // once per run: a worker has waited about two seconds for counts other runs hold,
             // or the run as long for the budget's lock
};
using BudgetReporter = void (*)(BudgetNotice notice, const char* what, const char* why);
// Where notices go from now on; nowhere until this is called. The reporter is called on the
// thread that made create_worker_semaphore's call (unusable, or waiting for the lock) or on a
// worker (waiting for counts).
void report_worker_budget_to(BudgetReporter reporter);

// A budget as it stands, read from outside without joining it: the free counts, the live
// processes that have joined it and the workers waiting for a count. Nothing when this user has
// no budget of that name that a run would use.
struct BudgetReading {
  int32_t free = 0;
  int32_t holders = 0;
  int32_t waiting = 0;
};
std::optional<BudgetReading> read_worker_budget(const char* name);

// Holds one place under the run's own limit and one count of the shared budget for its lifetime,
// taken in that order and given back in the reverse one. Making one waits, without time limit,
// until both are free, unless a stop is requested (solver/stop.h): it then returns at once,
// holding nothing, and its holder must not search. Without a budget it waits only for the run's
// own limit; without a limit, for nothing.
class WorkerSlot {
 public:
  WorkerSlot();
  ~WorkerSlot();
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

 private:
  // Each is given back only when it was taken.
  bool local_ = false;
  bool shared_ = false;
};
