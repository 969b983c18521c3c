// Joins, watches and squats thread budgets for the cross-process tests.
//   budget_probe NAME N [hold]        join as a parallel count does, take one count and show the
//                                      budget's count at each step (hold: keep it until killed)
//   budget_probe read NAME            one reading of the budget: free, holders, waiting
//   budget_probe watch NAME N STOP    read the budget every half millisecond until the file STOP
//                                      exists, then show the extremes; searching = N - free
//   budget_probe key NAME UID         the budget's System V key for that user
//   budget_probe squat KEY [MODE [SIZE]]
//                                      make a set under KEY, of SIZE semaphores (3) and the octal
//                                      MODE (0666, open to all, as another user's budget of the
//                                      same key would be); shows its id
//   budget_probe remove NAME          remove this user's budget of that name
//   budget_probe lock NAME VALUE      set the lock of this user's budget of that name to VALUE
//                                     (1: taken, as a holder that never lets go leaves it)

#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "run/thread_budget.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: budget_probe NAME N [hold] | read NAME | watch NAME N STOP | key NAME UID | "
               "squat KEY [MODE [SIZE]] | remove NAME | lock NAME VALUE\n");
  return 1;
}

int join(const char* name, int32_t n, bool hold) {
  create_worker_semaphore_named(name, n);
  std::printf("count %d\n", worker_budget_count());
  std::fflush(stdout);
  {
    const WorkerSlot slot;
    std::printf("held %d\n", worker_budget_count());
    std::fflush(stdout);
    if (hold)
      for (;;) pause();
  }
  std::printf("released %d\n", worker_budget_count());
  return 0;
}

int read(const char* name) {
  const auto reading = read_worker_budget(name);
  if (reading)
    std::printf("free %d holders %d waiting %d\n", reading->free, reading->holders,
                reading->waiting);
  else
    std::printf("none\n");
  return 0;
}

int watch(const char* name, int32_t n, const char* stop) {
  int32_t most_searching = 0, most_free = 0, most_waiting = 0, most_holders = 0;
  long readings = 0;
  while (access(stop, F_OK) != 0) {
    if (const auto reading = read_worker_budget(name)) {
      ++readings;
      most_searching = std::max(most_searching, n - reading->free);
      most_free = std::max(most_free, reading->free);
      most_waiting = std::max(most_waiting, reading->waiting);
      most_holders = std::max(most_holders, reading->holders);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::printf("searching %d free %d waiting %d holders %d readings %ld\n", most_searching,
              most_free, most_waiting, most_holders, readings);
  return 0;
}

int squat(key_t key, int mode, int size) {
  const int id = semget(key, size, IPC_CREAT | IPC_EXCL | mode);
  if (id < 0) {
    std::perror("semget");
    return 1;
  }
  std::printf("%d\n", id);
  return 0;
}

int set_lock(const char* name, int value) {
  const int id = semget(worker_budget_key(name, geteuid()), 0, 0);
  if (id < 0 || semctl(id, 2, SETVAL, value) != 0) {  // the lock is the third semaphore
    std::perror("semctl");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto is = [&](int i, const char* word) {
    return argc > i && std::strcmp(argv[i], word) == 0;
  };
  if (is(1, "read") && argc == 3) return read(argv[2]);
  if (is(1, "watch") && argc == 5) return watch(argv[2], std::atoi(argv[3]), argv[4]);
  if (is(1, "key") && argc == 4) {
    std::printf("0x%08x\n", static_cast<unsigned>(worker_budget_key(
                                argv[2], static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10)))));
    return 0;
  }
  if (is(1, "squat") && argc >= 3 && argc <= 5)
    return squat(static_cast<key_t>(std::strtol(argv[2], nullptr, 0)),
                 argc > 3 ? static_cast<int>(std::strtol(argv[3], nullptr, 8)) : 0666,
                 argc > 4 ? std::atoi(argv[4]) : 3);
  if (is(1, "lock") && argc == 4) return set_lock(argv[2], std::atoi(argv[3]));
  if (is(1, "remove") && argc == 3) {
    remove_worker_budget(argv[2]);
    return 0;
  }
  if (argc < 3) return usage();
  return join(argv[1], std::atoi(argv[2]), is(3, "hold"));
}
