#pragma once

#include <csignal>

// The signals whose default action ends the process, and the one handler that kelm gives them
// all, so that however a run is ended from outside (Ctrl-C, kill, the terminal hanging up, a
// timer, a reader gone) it first undoes what it must not leave behind: the temporary file being
// written, the progress line on the terminal.
//
// The set: SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
// SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR and the real-time signals. Left out are
// the signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGSYS), whose memory a handler could not trust and which sanitizers take, and SIGXFSZ, which
// kelm ignores so that a file grown too large fails its write instead.
//
// Threads: a handler runs on whichever thread takes the signal, so only the main thread takes
// them; every other thread is started with them blocked (start_thread, and an
// EndingSignalsBlocked around any other thread's start) and keeps them so. The main thread
// blocks them for a moment whenever it changes what the actions undo (files/atomic_file.h).

// Adds an action to the handler; the actions run in the order added, on the thread that took
// the signal, before the process ends. Each must be async-signal-safe. At most four, added
// before catch_ending_signals or while the signals are blocked.
using EndingAction = void (*)();
void on_ending_signal(EndingAction action);

// Installs the handler for every signal of the set whose action is still the default one: one
// that the process was started with ignored (nohup) stays ignored, and one that a tool running
// the process already catches stays with that tool. The handler runs the actions, then ends the
// process with the status of that signal, as its default action would have. Once per process.
void catch_ending_signals();

// Runs the actions on the calling thread, as the handler does, for a process about to end by other
// means (the runtime's terminate): call it with the set blocked.
void run_ending_actions();

// The set, as a sigset_t.
sigset_t ending_signals();

// Blocks the whole set in the calling thread for its lifetime; a thread started meanwhile
// inherits the block. Signals sent meanwhile wait and are taken when it ends, or by a thread that
// does not block them.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};
