/*
 * Keeps a small table of actions and runs it from a signal handler before the signal's default
 * action ends the process. The actions are lock-free atomics, since the handler can interrupt any
 * code, and EndingSignalsBlocked holds the signals back in one thread while it lives.
 */
#include "run/ending_signals.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int ENDING[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGUSR1,
                          SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT,
                          SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

constexpr int MAX_ACTIONS = 4;
std::atomic<EndingAction> actions[MAX_ACTIONS];
std::atomic<int> action_count{0};
static_assert(std::atomic<EndingAction>::is_always_lock_free, "read in a signal handler");

// Never returns to what the signal interrupted: the process ends as the handler returns.
void end_by_signal(int signal) {
  run_ending_actions();
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  // The default action must be back before the raise, or the pending signal would start this
  // handler again.
  sigaction(signal, &original, nullptr);
  // Blocked while the handler runs; taken, with the default action, as it returns.
  raise(signal);
}

template <typename Visit>
void for_each_ending_signal(Visit visit) {
  for (const int signal : ENDING) visit(signal);
  // The real-time bounds are run-time values in glibc, so they cannot stand in the constexpr
  // array.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

}  // namespace

void run_ending_actions() {
  const int count = action_count.load();
  for (int i = 0; i < count && i < MAX_ACTIONS; ++i)
    if (const EndingAction action = actions[i].load()) action();
}

void on_ending_signal(EndingAction action) {
  const int slot = action_count.load();
  if (slot >= MAX_ACTIONS) return;
  actions[slot].store(action);
  // Raised after the slot is filled, so a handler that runs between the two stores does not count
  // the new action yet.
  action_count.store(slot + 1);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

void catch_ending_signals() {
  struct sigaction handler {};
  handler.sa_handler = end_by_signal;
  // The whole set waits while the handler runs, so that it runs once.
  handler.sa_mask = ending_signals();
  for_each_ending_signal([&handler](int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return;
    // With SA_SIGINFO the handler is in sa_sigaction, so sa_handler says nothing then.
    const bool is_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (is_default) sigaction(signal, &handler, nullptr);
  });
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() {
  // Keeps errno for a caller that still has to read why a call inside the block failed.
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved;
}
