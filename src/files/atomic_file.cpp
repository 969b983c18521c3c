#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "run/ending_signals.h"

namespace {

constexpr std::size_t PATH_ROOM = 256;
constexpr int CREATE_TRIES = 32;

// The temporary file being written, for the signal handler. The path is written only while
// `pending` is false, and both change only while the writing thread blocks the ending signals.
char pending_path[PATH_ROOM];
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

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
// as the shell's > and cp take it; the rename alone would not look at its mode.
bool protected_file(const char* name) {
  struct stat status {};
  return lstat(name, &status) == 0 && S_ISREG(status.st_mode) &&
         faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 && errno == EACCES;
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

FileWrite write_file_atomically(const char* name, std::string_view text) {
  if (protected_file(name)) return {FileStep::rename, EACCES};
  char path[PATH_ROOM];
  int descriptor;
  {
    const EndingSignalsBlocked blocked;
    descriptor = create_exclusive(path, name);
    if (descriptor < 0) return {FileStep::create, errno};
    std::memcpy(pending_path, path, sizeof path);
    pending.store(true);
  }
  FileWrite result;
  if (!write_whole(descriptor, text)) result = {FileStep::write, errno};
  // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
  if (close(descriptor) != 0 && errno != EINTR && result.ok()) result = {FileStep::write, errno};

  const EndingSignalsBlocked blocked;
  if (result.ok() && rename(path, name) != 0) result = {FileStep::rename, errno};
  if (!result.ok()) unlink(path);
  pending.store(false);
  return result;
}

bool failure_repeats(const FileWrite& failure) {
  switch (failure.failed_step) {
    case FileStep::none:
      return false;
    case FileStep::create:
      // Names all taken are this file's bad luck (or another user's doing in a shared
      // directory); the next file draws new ones.
      return failure.error != EEXIST;
    case FileStep::write:
      return true;  // the temporary file's name is new each time: the directory is at fault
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

void remove_temporary_file_at_signal() {
  if (pending.load()) unlink(pending_path);
}
