#include "solver/threads.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Start {
  ThreadRoutine routine;
  void* argument;
};

void* run_routine(void* start) {
  const Start s = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  s.routine(s.argument);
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

int budget_id = NO_BUDGET;

// Retries an operation that a signal interrupted.
bool change(int id, unsigned short semaphore, short delta, short flags) {
  sembuf operation{semaphore, delta, flags};
  while (semop(id, &operation, 1) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool lock(int id) {
  sembuf operations[2] = {{LOCK, 0, 0}, {LOCK, 1, SEM_UNDO}};
  while (semop(id, operations, 2) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool owned_by_us(int id) {
  semid_ds status{};
  if (semctl(id, 0, IPC_STAT, &status) != 0) return false;
  return status.sem_perm.uid == geteuid() && status.sem_perm.cuid == geteuid() &&
         (status.sem_perm.mode & 0777) == (S_IRUSR | S_IWUSR) && status.sem_nsems == SET_SIZE;
}

int join_budget(const char* name, int32_t n) {
  const int id =
      semget(worker_budget_key(name, geteuid()), SET_SIZE, IPC_CREAT | S_IRUSR | S_IWUSR);
  if (id < 0 || !owned_by_us(id) || !lock(id)) return NO_BUDGET;
  bool joined = semctl(id, HOLDERS, GETVAL) > 0 || semctl(id, COUNT, SETVAL, n) == 0;
  joined = joined && change(id, HOLDERS, 1, SEM_UNDO);
  change(id, LOCK, -1, SEM_UNDO);
  return joined ? id : NO_BUDGET;
}

}  // namespace

ThreadHandle start_thread(ThreadRoutine routine, void* argument) {
  ThreadHandle handle;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return handle;
  pthread_attr_setstacksize(&attributes, KELM_WORKER_STACK_BYTES);
  auto start = new Start{routine, argument};
  handle.started = pthread_create(&handle.thread, &attributes, run_routine, start) == 0;
  if (!handle.started) delete start;
  pthread_attr_destroy(&attributes);
  return handle;
}

void join_thread(ThreadHandle& handle) {
  if (handle.started) pthread_join(handle.thread, nullptr);
  handle.started = false;
}

void create_worker_semaphore(int32_t n) {
  create_worker_semaphore_named("kelmthreads", n);
}

void create_worker_semaphore_named(const char* name, int32_t n) {
  budget_id = n > 0 ? join_budget(name, std::min(n, MAX_BUDGET)) : NO_BUDGET;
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
  if (id < 0 || !owned_by_us(id)) return std::nullopt;
  BudgetReading reading;
  reading.free = semctl(id, COUNT, GETVAL);
  reading.holders = semctl(id, HOLDERS, GETVAL);
  reading.waiting = semctl(id, COUNT, GETNCNT);
  if (reading.free < 0 || reading.holders < 0 || reading.waiting < 0) return std::nullopt;
  return reading;
}

WorkerSlot::WorkerSlot()
    : held_(budget_id != NO_BUDGET && change(budget_id, COUNT, -1, SEM_UNDO)) {}

WorkerSlot::~WorkerSlot() {
  if (held_) change(budget_id, COUNT, 1, SEM_UNDO);
}
