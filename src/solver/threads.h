#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>

// The few platform services of parallel counting, and nothing else: starting and joining threads
// with a small fixed stack, and the thread budget that all concurrent parallel counts of one user
// share.

using ThreadRoutine = unsigned (*)(void* argument);

struct ThreadHandle {
  pthread_t thread{};
  bool started = false;
};

// Starts routine(argument) at once on a thread with a stack of KELM_WORKER_STACK_BYTES (64 KiB).
// The handle says whether the thread could be started.
ThreadHandle start_thread(ThreadRoutine routine, void* argument);
// Waits without time limit until the thread has ended; does nothing for a thread never started.
void join_thread(ThreadHandle& handle);

// The thread budget is a counting semaphore named after "kelmthreads" and this user, shared by
// every process of the user that counts in parallel at the same time. The first process to join
// it while nobody holds it sets it to its own n; later ones leave the count as they find it. Every
// count taken is returned by the kernel when its process ends, however it ends, so a killed run
// never leaves a stale budget. The object is created readable and writable by its owner only;
// one of that name that this user does not own is not used.
//
// n of 0 or below gives no budget, and so do failures to make one: workers then search
// unthrottled. A value above the platform's maximum count is clamped to it.
void create_worker_semaphore(int32_t n);
// The same budget under another name, so that tests need not share the real one.
void create_worker_semaphore_named(const char* name, int32_t n);
// The budget's current count, or -1 when this process has none.
int32_t worker_budget_count();

// The System V key of the budget of that name for that user.
key_t worker_budget_key(const char* name, uid_t user);

// A budget as it stands, read from outside without joining it: the free counts, the live
// processes that have joined it and the workers waiting for a count. Nothing when this user has
// no budget of that name that a run would use.
struct BudgetReading {
  int32_t free = 0;
  int32_t holders = 0;
  int32_t waiting = 0;
};
std::optional<BudgetReading> read_worker_budget(const char* name);

// Holds one count of the budget for its lifetime: making one waits, without time limit, until a
// count is free; destroying it gives the count back. Without a budget both do nothing.
class WorkerSlot {
 public:
  WorkerSlot();
  ~WorkerSlot();
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

 private:
  bool held_ = false;  // a count is given back only when one was taken
};
