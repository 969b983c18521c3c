#include "run/thread_budget.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "run/ending_signals.h"
#include "solver/stop.h"

namespace {

void* run_routine(void* argument) {
  auto& start = *static_cast<ThreadStart*>(argument);
  try {
    start.routine(start.argument);
  } catch (...) {
    start.failure = std::current_exception();
    request_stop();
  }
  return nullptr;
}

// The budget is a System V semaphore set of three, made owner-only:
//   COUNT   the free counts of the budget;
//   HOLDERS the number of live processes that have joined it;
//   LOCK    0 when free; a joining process waits for 0 and raises it in one step.
// Every change to HOLDERS and LOCK, and every count taken from COUNT, is made with SEM_UNDO, so the
// kernel reverts them when a process ends, killed or not. A new set starts at all zeros, so the
// lock is free from the first moment, and a joiner that finds no holders starts a fresh budget.
enum : unsigned short { COUNT = 0, HOLDERS = 1, LOCK = 2, SET_SIZE = 3 };
constexpr int32_t MAX_BUDGET = 32767;  // SEMVMX, the largest value a semaphore may hold
constexpr int NO_BUDGET = -1;
constexpr mode_t BUDGET_MODE = S_IRUSR | S_IWUSR;

// How long a worker waits at a time before it looks at the stop request again, and how long in
// all before a wait for other runs is worth a notice.
constexpr auto WAIT_STEP = std::chrono::milliseconds(100);
constexpr auto NOTICE_AFTER = std::chrono::seconds(2);

// The test suites run kelm with KELM_TEST_BUDGET naming a budget of their own, so that their runs
// neither feel nor steer the user's real ones, nor each other's. That budget is keyed and checked
// as the real one: a set under its key that another user made is not used.
const char* initial_budget_name() {
  const char* name = std::getenv("KELM_TEST_BUDGET");
  return name != nullptr && *name != '\0' ? name : "kelmthreads";
}
const char* budget_name = initial_budget_name();
BudgetReporter reporter = nullptr;

int budget_id = NO_BUDGET;
key_t budget_key = 0;
std::atomic<bool> waiting_reported{false};

// The run's own limit: `local_free` places are free, or there is no limit. Changed only between
// runs, when no worker exists.
bool local_limited = false;
int32_t local_free = 0;
std::mutex local_mutex;
std::condition_variable local_freed;

// Allocates nothing: a worker that runs out of memory here could not say so.
void report(BudgetNotice notice, const char* why) {
  if (reporter == nullptr) return;
  char what[40];
  std::snprintf(what, sizeof what, "thread budget 0x%08x", static_cast<unsigned>(budget_key));
  reporter(notice, what, why);
}

// Retries an operation that a signal interrupted.
bool change(int id, unsigned short semaphore, short delta, short flags) {
  sembuf operation{semaphore, delta, flags};
  while (semop(id, &operation, 1) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Takes the lock, however long another process keeps it (a run stopped with Ctrl-Z in the moment
// it held it, or a set whose lock something left taken), telling a user who waits about two
// seconds, as a worker that waits for counts does. False, with errno set, when the lock failed
// or a stop was requested (ECANCELED).
bool lock(int id) {
  sembuf operations[2] = {{LOCK, 0, 0}, {LOCK, 1, SEM_UNDO}};
  const auto start = std::chrono::steady_clock::now();
  const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(WAIT_STEP);
  const timespec timeout{0, static_cast<long>(step.count())};
  bool told = false;
  while (semtimedop(id, operations, 2, &timeout) != 0) {
    if (errno != EAGAIN && errno != EINTR) return false;
    if (stop_requested()) {
      errno = ECANCELED;
      return false;
    }
    if (!told && std::chrono::steady_clock::now() - start >= NOTICE_AFTER) {
      told = true;
      report(BudgetNotice::waiting, "waiting for the budget's lock, which another process holds");
    }
  }
  return true;
}

// Why the set is not one that a run of this user may use, or nothing when it is: made and owned
// by this user, owner-only, of three semaphores.
std::string why_unusable(int id) {
  semid_ds status{};
  if (semctl(id, 0, IPC_STAT, &status) != 0)
    return errno == EACCES ? "exists, but this user may not read it" : std::strerror(errno);
  const uid_t me = geteuid();
  if (status.sem_perm.cuid != me) return "made by user " + std::to_string(status.sem_perm.cuid);
  if (status.sem_perm.uid != me) return "owned by user " + std::to_string(status.sem_perm.uid);
  const mode_t mode = status.sem_perm.mode & 0777;
  if (mode != BUDGET_MODE) {
    char text[40];
    std::snprintf(text, sizeof text, "mode %04o, not %04o", static_cast<unsigned>(mode),
                  static_cast<unsigned>(BUDGET_MODE));
    return text;
  }
  if (status.sem_nsems != SET_SIZE)
    return std::to_string(status.sem_nsems) + " semaphores, not " + std::to_string(SET_SIZE);
  return "";
}

// Why no set under the key could be made or opened: what the set there says, when there is one.
std::string why_not_opened(key_t key, int error) {
  const int id = semget(key, 0, 0);
  std::string why = id >= 0 ? why_unusable(id) : "";
  return why.empty() ? std::strerror(error) : why;
}

// Joins the budget under the key, or says why it cannot.
int join_budget(key_t key, int32_t n, std::string& why) {
  const int id = semget(key, SET_SIZE, IPC_CREAT | BUDGET_MODE);
  if (id < 0) {
    why = why_not_opened(key, errno);
    return NO_BUDGET;
  }
  why = why_unusable(id);
  if (!why.empty()) return NO_BUDGET;
  if (!lock(id)) {
    why = std::strerror(errno);
    return NO_BUDGET;
  }
  bool joined = semctl(id, HOLDERS, GETVAL) > 0 || semctl(id, COUNT, SETVAL, n) == 0;
  joined = joined && change(id, HOLDERS, 1, SEM_UNDO);
  if (!joined) why = std::strerror(errno);
  change(id, LOCK, -1, SEM_UNDO);
  return joined ? id : NO_BUDGET;
}

bool take_local_place() {
  if (!local_limited) return true;
  std::unique_lock<std::mutex> guard(local_mutex);
  while (!local_freed.wait_for(guard, WAIT_STEP, [] { return local_free > 0; }))
    if (stop_requested()) return false;
  --local_free;
  return true;
}

void give_local_place() {
  {
    const std::lock_guard<std::mutex> guard(local_mutex);
    ++local_free;
  }
  local_freed.notify_one();
}

// Says once per run that a worker is waiting for counts that other runs hold, so that a user who
// stopped one of them (Ctrl-Z keeps its counts) knows why this one sits still.
void report_waiting() {
  const int others = semctl(budget_id, HOLDERS, GETVAL) - 1;
  if (others <= 0 || waiting_reported.exchange(true)) return;
  char why[128];
  std::snprintf(why, sizeof why,
                "waiting for a worker slot that %d other %s of this user %s (a stopped run keeps "
                "its slots)",
                others, others == 1 ? "run" : "runs", others == 1 ? "holds" : "hold");
  report(BudgetNotice::waiting, why);
}

// Takes one count of the shared budget; false without one, because a stop was requested or the
// budget failed.
bool take_shared_count() {
  sembuf take{COUNT, -1, SEM_UNDO};
  const auto start = std::chrono::steady_clock::now();
  const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(WAIT_STEP);
  const timespec timeout{0, static_cast<long>(step.count())};
  while (semtimedop(budget_id, &take, 1, &timeout) != 0) {
    if (errno != EAGAIN && errno != EINTR) return false;
    if (stop_requested()) return false;
    if (std::chrono::steady_clock::now() - start >= NOTICE_AFTER) report_waiting();
  }
  return true;
}

}  // namespace

ThreadHandle start_thread(ThreadRoutine routine, void* argument, std::size_t stack_times) noexcept {
  ThreadHandle handle;
  handle.start.reset(new (std::nothrow) ThreadStart{routine, argument, nullptr});
  pthread_attr_t attributes;
  if (!handle.start || pthread_attr_init(&attributes) != 0) return handle;
  pthread_attr_setstacksize(&attributes, stack_times * KELM_WORKER_STACK_BYTES);
  {
    const EndingSignalsBlocked blocked;  // the new thread starts with the mask of this one
    handle.started =
        pthread_create(&handle.thread, &attributes, run_routine, handle.start.get()) == 0;
  }
  pthread_attr_destroy(&attributes);
  return handle;
}

std::exception_ptr join_thread(ThreadHandle& handle) noexcept {
  if (!handle.started) return nullptr;
  pthread_join(handle.thread, nullptr);
  handle.started = false;
  return handle.start->failure;
}

void create_worker_semaphore(int32_t n) {
  create_worker_semaphore_named(budget_name, n);
}

void create_worker_semaphore_named(const char* name, int32_t n) {
  local_limited = n > 0;
  local_free = n;
  budget_id = NO_BUDGET;
  waiting_reported = false;
  if (n <= 0) return;
  budget_key = worker_budget_key(name, geteuid());
  std::string why;
  budget_id = join_budget(budget_key, std::min(n, MAX_BUDGET), why);
  if (budget_id != NO_BUDGET || stop_requested()) return;
  why += "; this run alone is limited to " + std::to_string(n) + (n == 1 ? " worker" : " workers");
  report(BudgetNotice::unusable, why.c_str());
}

void use_worker_budget_name(const char* name) {
  budget_name = name;
}

void remove_worker_budget(const char* name) {
  const int id = semget(worker_budget_key(name, geteuid()), 0, 0);
  if (id < 0 || !why_unusable(id).empty()) return;
  semctl(id, 0, IPC_RMID);
  if (id == budget_id) budget_id = NO_BUDGET;
}

void report_worker_budget_to(BudgetReporter new_reporter) {
  reporter = new_reporter;
}

int32_t worker_budget_count() {
  return budget_id == NO_BUDGET ? -1 : semctl(budget_id, COUNT, GETVAL);
}

// FNV-1a over the name and the user id, kept positive.
key_t worker_budget_key(const char* name, uid_t user) {
  uint32_t hash = 2166136261u;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (const char* c = name; *c != '\0'; ++c) mix(static_cast<unsigned char>(*c));
  for (std::size_t i = 0; i < sizeof user; ++i) mix(static_cast<unsigned char>(user >> (8 * i)));
  return static_cast<key_t>(hash & 0x7fffffffu);
}

std::optional<BudgetReading> read_worker_budget(const char* name) {
  const int id = semget(worker_budget_key(name, geteuid()), 0, 0);
  if (id < 0 || !why_unusable(id).empty()) return std::nullopt;
  BudgetReading reading;
  reading.free = semctl(id, COUNT, GETVAL);
  reading.holders = semctl(id, HOLDERS, GETVAL);
  reading.waiting = semctl(id, COUNT, GETNCNT);
  if (reading.free < 0 || reading.holders < 0 || reading.waiting < 0) return std::nullopt;
  return reading;
}

WorkerSlot::WorkerSlot() : local_(take_local_place()) {
  if (local_ && budget_id != NO_BUDGET) shared_ = take_shared_count();
}

WorkerSlot::~WorkerSlot() {
  if (shared_) change(budget_id, COUNT, 1, SEM_UNDO);
  if (local_ && local_limited) give_local_place();
}
