#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Writing a file so that its name never shows a partial text and never leads anywhere else.
// Where the name is free and the file system takes unnamed files (O_TMPFILE: ext4, xfs, btrfs,
// tmpfs), the text goes to a new file without a name in the same directory, written whole, and
// is then linked to the name, which fails rather than follow or replace anything that came there
// meanwhile: one change to the directory a file. Otherwise the text goes to a new temporary file,
// ".<name>.XXXXXX", created exclusively (an object of that name, whoever made it, is never
// opened), written whole and closed with its result checked; only then is it renamed over `name`.
// So the name holds either what it held before or the whole new text: a symbolic link, a hard
// link or a FIFO at the name is replaced, never followed or opened; a directory there makes the
// rename fail and is left alone, and so is a regular file there that this user may not write
// (EACCES, before anything is written). The file gets the mode an output stream would give it,
// 0666 less the umask. The temporary names come from the kernel's random source, so that no
// other user can foresee them.
//
// Up to FILE_WRITERS threads may write files at once, each under a writer number of its own and
// with at most one file in hand. A failed write removes its file; so does
// remove_temporary_files_at_signal, for every writer, for the handler of the ending signals
// (run/ending_signals.h). An unnamed file leaves nothing behind however the process ends; after
// SIGKILL at most one temporary file per writer is left, and only of the files that had to be
// written under a temporary name.

// The writer numbers are 0 ... FILE_WRITERS - 1.
constexpr int32_t FILE_WRITERS = 4;

// The step at which a write failed.
enum class FileStep {
  none,       // written and renamed
  create,     // making the file (EEXIST: every temporary name tried was taken)
  write,      // writing or closing it
  rename,     // linking or renaming it to the name, or finding the name protected
  directory,  // linking or renaming it to the name, refused by a directory now gone or not
              // writable
};

struct FileWrite {
  FileStep failed_step = FileStep::none;
  int error = 0;  // the errno of the failure

  bool ok() const { return failed_step == FileStep::none; }
};

// A file on its way to its name: written whole by `write`, without a name or under a temporary
// one, then given its name by `put_in_place`, or removed; so a writer can write its text while
// the file before it is still being written, and put the files in place in an order of its
// choosing. No two live TemporaryFiles share a writer number.
class TemporaryFile {
 public:
  explicit TemporaryFile(int32_t writer);
  ~TemporaryFile() { remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Writes the text as a new file for `name`, a file name in the current directory of at most
  // 200 characters. Once it has succeeded the file is held until put_in_place or remove; a
  // failure holds nothing. At most one file is held at a time.
  FileWrite write(const char* name, std::string_view text);
  // Gives the held file its name: links it there if the name is still free, else renames it over
  // what is there; when that fails, removes it.
  FileWrite put_in_place();
  // Removes the held file, if any.
  void remove();

 private:
  static constexpr std::size_t NAME_ROOM = 201;

  enum class Held {
    nothing,
    unnamed,  // open at `descriptor_`, without a name: it goes when the descriptor is closed
    named,    // closed, under the temporary name in the writer's slot
  };

  FileWrite write_unnamed(std::string_view text);
  FileWrite write_named(std::string_view text);
  FileWrite link_in_place();

  int32_t writer_;
  Held held_ = Held::nothing;
  int descriptor_ = -1;
  char name_[NAME_ROOM] = {};
};

// Writes and puts in place at once, as writer `writer`.
FileWrite write_file_atomically(const char* name, std::string_view text, int32_t writer = 0);

// True when a failure will come back for every later file in the same directory: the directory
// cannot take a new file (gone, not writable, read-only, full, over quota, too large a file, an
// I/O error), as opposed to a failure tied to one name (a directory or a protected file in the
// way, a name this user cannot replace, temporary names all taken).
bool failure_repeats(const FileWrite& failure);

// Removes the temporary file of every writer: an action for the handler of the ending signals,
// async-signal-safe, on any thread that is not writing a file. A writer blocks the ending
// signals while it creates a temporary file or links or renames a file to its name, and the
// handler waits for any writer in such a step to finish it; from then on no writer makes such a
// change, so the files in place stay as the handler leaves them until the process ends.
void remove_temporary_files_at_signal();
