#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "run/ending_signals.h"

namespace {

constexpr std::size_t PATH_ROOM = 256;
constexpr int CREATE_TRIES = 32;

// What the signal handler knows of one writer's temporary file. The path is written only while
// the state is `changing`, by the writer alone; the handler reads it only while `held`.
enum SlotState : int {
  FREE,      // no temporary file
  CHANGING,  // being created or renamed: the handler waits
  HELD,      // the file at `path` exists and is this writer's
};
struct WriterSlot {
  std::atomic<int> state{FREE};
  char path[PATH_ROOM];
};
WriterSlot slots[FILE_WRITERS];
// Set once, by the handler: no writer starts a change after it.
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// How long the handler waits for a writer in the middle of a change: far beyond one create or
// rename, so that it never gives up on a working writer, yet a writer stuck for good (a file
// system that hangs) cannot keep the process from ending.
constexpr int64_t HANDLER_PATIENCE_NS = int64_t{2'000'000'000};

// One change of a writer's slot: the ending signals are blocked in this thread meanwhile, so the
// handler never runs in the middle of it here, and the handler on another thread waits for it.
// The slot is marked before `ending` is read and the handler sets `ending` before it reads the
// slots (both sequentially consistent), so either the handler waits for this change or this
// change sees the run ending and never starts: it then waits for the process to end.
class SlotChange {
 public:
  explicit SlotChange(WriterSlot& slot) : slot_(slot), after_(slot.state.load()) {
    slot_.state.store(CHANGING);
    if (ending.load()) {
      slot_.state.store(after_);
      for (;;) pause();  // the handler, on another thread, is ending the process
    }
  }
  ~SlotChange() { slot_.state.store(after_); }
  SlotChange(const SlotChange&) = delete;
  SlotChange& operator=(const SlotChange&) = delete;

  void leaves(SlotState state) { after_ = state; }

 private:
  const EndingSignalsBlocked blocked_;  // first: blocked before the slot is marked
  WriterSlot& slot_;
  int after_;
};

int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Bits nobody else can predict: a name seen in a shared directory must tell nothing of the
// names that will follow it. False, with errno set, when the kernel gives none.
bool random_bits(uint64_t& bits) {
  for (;;) {
    const ssize_t got = getrandom(&bits, sizeof bits, 0);
    if (got == static_cast<ssize_t>(sizeof bits)) return true;
    if (got >= 0) errno = EIO;
    if (got >= 0 || errno != EINTR) return false;
  }
}

bool temporary_name(char (&path)[PATH_ROOM], const char* name) {
  static constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  uint64_t bits = 0;
  if (!random_bits(bits)) return false;
  char suffix[7];
  for (int i = 0; i < 6; ++i, bits /= 62) suffix[i] = DIGITS[bits % 62];
  suffix[6] = '\0';
  std::snprintf(path, sizeof path, ".%s.%s", name, suffix);
  return true;
}

// A new file, never one that exists (nor what a link there points at). Fails with EEXIST when
// every name tried was taken.
int create_exclusive(char (&path)[PATH_ROOM], const char* name) {
  for (int tries = 0; tries < CREATE_TRIES;) {
    if (!temporary_name(path, name)) return -1;
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0 || (errno != EEXIST && errno != EINTR)) return descriptor;
    if (errno == EEXIST) ++tries;
  }
  errno = EEXIST;
  return -1;
}

// A regular file at the name that this user may not write is the user's word that it must stay,
// as the shell's > and cp take it; the rename alone would not look at its mode. `status` is the
// name's own (lstat).
bool protected_file(const char* name, const struct stat& status) {
  return S_ISREG(status.st_mode) && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 &&
         errno == EACCES;
}

bool protected_file(const char* name) {
  struct stat status {};
  return lstat(name, &status) == 0 && protected_file(name, status);
}

// A link or rename to the name that failed with `error`: the directory's own failure when it is
// gone or no longer writable (it changed after the file was made), so that every later file would
// fail alike; else what is at the name refused it.
FileWrite refused_name(int error) {
  struct stat status {};
  const bool gone = stat(".", &status) != 0 || status.st_nlink == 0;
  const bool closed = faccessat(AT_FDCWD, ".", W_OK, AT_EACCESS) != 0;
  return {gone || closed ? FileStep::directory : FileStep::rename, error};
}

// Whether the current directory takes unnamed files that can be linked to a name: found out by
// the first file that tries, then kept for the run, whose files all go to one directory.
enum UnnamedFiles : int { UNKNOWN, TAKEN, REFUSED };
std::atomic<int> unnamed_files{UNKNOWN};

// The path through which an unnamed file is linked: linkat with AT_EMPTY_PATH would need a
// privilege, the descriptor's entry in /proc needs none.
struct DescriptorPath {
  explicit DescriptorPath(int descriptor) {
    std::snprintf(text, sizeof text, "/proc/self/fd/%d", descriptor);
  }
  char text[32];
};

// True when the descriptor's entry in /proc leads to the file itself, as linking needs: it does
// not where /proc is missing (a chroot, a container without it).
bool linkable(int descriptor) {
  struct stat file {};
  struct stat entry {};
  return fstat(descriptor, &file) == 0 && stat(DescriptorPath(descriptor).text, &entry) == 0 &&
         file.st_dev == entry.st_dev && file.st_ino == entry.st_ino;
}

// A new file without a name in the current directory, to be linked to its name later; -1 when
// this directory or this moment gives none: the named way then does the work, or says what is
// wrong, as it always has (a removed directory, for one, refuses unnamed files with EPERM, but
// names the fault, ENOENT).
int open_unnamed() {
  const int known = unnamed_files.load(std::memory_order_relaxed);
  if (known == REFUSED) return -1;
  const int descriptor = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    // What a file system without O_TMPFILE answers, and a kernel that does not know it.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unnamed_files.store(REFUSED);
    return -1;
  }
  if (known == UNKNOWN) {
    if (!linkable(descriptor)) {
      close(descriptor);
      unnamed_files.store(REFUSED);
      return -1;
    }
    unnamed_files.store(TAKEN);
  }
  return descriptor;
}

bool write_whole(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(descriptor, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      errno = EIO;
      return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

TemporaryFile::TemporaryFile(int32_t writer) : writer_(writer) {}

FileWrite TemporaryFile::write(const char* name, std::string_view text) {
  assert(held_ == Held::nothing);
  struct stat status {};
  const bool taken = lstat(name, &status) == 0;
  if (taken && protected_file(name, status)) return {FileStep::rename, EACCES};
  std::snprintf(name_, sizeof name_, "%s", name);
  // What is at the name must be replaced in one step, which only a rename does.
  if (!taken) {
    descriptor_ = open_unnamed();
    if (descriptor_ >= 0) return write_unnamed(text);
  }
  return write_named(text);
}

FileWrite TemporaryFile::write_unnamed(std::string_view text) {
  held_ = Held::unnamed;
  if (write_whole(descriptor_, text)) return {};
  const FileWrite failed{FileStep::write, errno};
  remove();
  return failed;
}

FileWrite TemporaryFile::write_named(std::string_view text) {
  int descriptor;
  {
    WriterSlot& slot = slots[writer_];
    SlotChange change(slot);
    descriptor = create_exclusive(slot.path, name_);
    if (descriptor < 0) return {FileStep::create, errno};
    change.leaves(HELD);
  }
  held_ = Held::named;
  FileWrite result;
  if (!write_whole(descriptor, text)) result = {FileStep::write, errno};
  // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
  if (close(descriptor) != 0 && errno != EINTR && result.ok()) result = {FileStep::write, errno};
  if (!result.ok()) remove();
  return result;
}

FileWrite TemporaryFile::put_in_place() {
  assert(held_ != Held::nothing);
  if (held_ == Held::unnamed) return link_in_place();
  WriterSlot& slot = slots[writer_];
  SlotChange change(slot);
  FileWrite result;
  if (rename(slot.path, name_) != 0) {
    result = refused_name(errno);
    unlink(slot.path);
  }
  change.leaves(FREE);
  held_ = Held::nothing;
  return result;
}

// The held unnamed file gets its name, and its descriptor is closed. Linking never replaces nor
// follows what is at the name; something that came there after the file was written (EEXIST) is
// replaced as a named temporary file would replace it: the file is linked under a temporary name,
// then renamed over it. The change of the directory is one step for the handler of the ending
// signals: it waits for it, and the temporary name lives only within it.
FileWrite TemporaryFile::link_in_place() {
  WriterSlot& slot = slots[writer_];
  SlotChange change(slot);
  const DescriptorPath file(descriptor_);
  FileWrite result;
  bool linked = linkat(AT_FDCWD, file.text, AT_FDCWD, name_, AT_SYMLINK_FOLLOW) == 0;
  bool under_temporary_name = false;
  if (!linked && errno == EEXIST) {
    if (protected_file(name_)) {
      result = {FileStep::rename, EACCES};
    } else {
      for (int tries = 0; tries < CREATE_TRIES && !linked; ++tries) {
        if (!temporary_name(slot.path, name_)) break;
        linked = linkat(AT_FDCWD, file.text, AT_FDCWD, slot.path, AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST) break;
      }
      under_temporary_name = linked;
      if (!linked) result = {FileStep::create, errno};
    }
  } else if (!linked) {
    result = refused_name(errno);
  }
  const int closed = close(descriptor_);
  descriptor_ = -1;
  held_ = Held::nothing;
  // As for a named file, the close is the last word on the text; a name that leads to a text
  // that may be partial goes again at once.
  if (linked && closed != 0 && errno != EINTR) {
    result = {FileStep::write, errno};
    unlink(under_temporary_name ? slot.path : name_);
  } else if (under_temporary_name && rename(slot.path, name_) != 0) {
    result = refused_name(errno);
    unlink(slot.path);
  }
  return result;
}

void TemporaryFile::remove() {
  switch (held_) {
    case Held::nothing:
      return;
    case Held::unnamed:
      close(descriptor_);  // the file goes with its last descriptor
      descriptor_ = -1;
      break;
    case Held::named: {
      WriterSlot& slot = slots[writer_];
      SlotChange change(slot);
      unlink(slot.path);
      change.leaves(FREE);
      break;
    }
  }
  held_ = Held::nothing;
}

FileWrite write_file_atomically(const char* name, std::string_view text, int32_t writer) {
  TemporaryFile file(writer);
  const FileWrite written = file.write(name, text);
  return written.ok() ? file.put_in_place() : written;
}

bool failure_repeats(const FileWrite& failure) {
  switch (failure.failed_step) {
    case FileStep::none:
      return false;
    case FileStep::create:
      // Names all taken are this file's bad luck (or another user's doing in a shared
      // directory); the next file draws new ones.
      return failure.error != EEXIST;
    case FileStep::write:      // the temporary file's name is new each time: the directory is at
    case FileStep::directory:  // fault, as it is when it refuses a link or a rename
      return true;
    case FileStep::rename:
      break;
  }
  switch (failure.error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
    case ENOMEM:
      return true;
    default:
      return false;
  }
}

void remove_temporary_files_at_signal() {
  ending.store(true);
  const int64_t give_up = now_ns() + HANDLER_PATIENCE_NS;
  for (WriterSlot& slot : slots) {
    // One load decides: a writer that sees the run ending marks its slot for a moment, then
    // puts back what it held.
    int state = slot.state.load();
    while (state == CHANGING && now_ns() < give_up) state = slot.state.load();
    if (state == HELD) unlink(slot.path);
  }
}
