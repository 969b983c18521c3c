#pragma once

#include <string_view>

// Writing a file so that its name never shows a partial text and never leads anywhere else.
// The text goes to a new temporary file in the same directory, ".<name>.XXXXXX", created
// exclusively (an object of that name, whoever made it, is never opened), written whole and
// closed with its result checked; only then is it renamed over `name`. So the name holds either
// what it held before or the whole new text: a symbolic link, a hard link or a FIFO at the name
// is replaced, never followed or opened; a directory there makes the rename fail and is left
// alone, and so is a regular file there that this user may not write (EACCES, before anything is
// written). The file gets the mode an output stream would give it, 0666 less the umask. The
// temporary names come from the kernel's random source, so that no other user can foresee them.
//
// A failed write removes its temporary file; so does remove_temporary_file_at_signal, for the
// handler of the ending signals (run/ending_signals.h). After SIGKILL at most one temporary file
// is left.

// The step at which a write failed.
enum class FileStep {
  none,    // written and renamed
  create,  // making the temporary file (EEXIST: every name tried was taken)
  write,   // writing or closing it
  rename,  // renaming it over the name, or finding the name protected
};

struct FileWrite {
  FileStep failed_step = FileStep::none;
  int error = 0;  // the errno of the failure

  bool ok() const { return failed_step == FileStep::none; }
};

// `name` is a file name in the current directory, at most 200 characters.
FileWrite write_file_atomically(const char* name, std::string_view text);

// True when a failure will come back for every later file in the same directory: the directory
// cannot take a new file (gone, not writable, read-only, full, over quota, too large a file, an
// I/O error), as opposed to a failure tied to one name (a directory or a protected file in the
// way, a name this user cannot replace, temporary names all taken).
bool failure_repeats(const FileWrite& failure);

// Removes the temporary file being written, if any: an action for the handler of the ending
// signals, async-signal-safe. The thread that writes files blocks the ending signals while it
// creates or renames its temporary file, so a handler on that thread never sees a file half
// registered; no other thread may take them meanwhile.
void remove_temporary_file_at_signal();
