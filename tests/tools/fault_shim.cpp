// A preloaded library (LD_PRELOAD) that makes a program fail as a machine out of memory, or one
// whose random source repeats itself, would make it fail; for the fault tests of whole runs.
//
//   KELM_TEST_FAIL_ALLOCATION_FROM=K  the K-th allocation after main starts (K from 1) and every
//                                     later one return null with ENOMEM
//   KELM_TEST_FAIL_ALLOCATION_ONLY=K  only the K-th fails; the later ones succeed again
//   KELM_TEST_ALLOCATION_TALLY=FILE   FILE holds two numbers, kept up to date as they happen so
//                                     that they can be read after a kill -9 (8 bytes each, native
//                                     order): the allocations since main started, and how many
//                                     had been made when the first thread was started (0: none)
//   KELM_TEST_FIXED_RANDOM_CALLS=N    the first N calls of getrandom on each thread give
//                                     all-zero bytes
//   KELM_TEST_SLOW_CREATE=PREFIX:MS   each open with O_CREAT of a path that begins with PREFIX,
//                                     and each linkat to such a path, returns MS milliseconds
//                                     after it has made the file or the link
//   KELM_TEST_NO_UNNAMED_FILES=1      open with O_TMPFILE fails with EOPNOTSUPP, as on a file
//                                     system without unnamed files
//
// Allocations are malloc, calloc, realloc and the aligned forms, on any thread; operator new
// comes through them. Those made before main (the C++ runtime's own) are neither counted nor
// failed, so that K counts the program's own work.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming): the C library's names
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)

namespace {

std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};
uint64_t fail_from = 0;  // 0: never
uint64_t fail_only = 0;
// tally[0]: allocations so far; tally[1]: allocations before the first thread.
std::atomic<uint64_t>* tally = nullptr;
int64_t fixed_random_calls = 0;
thread_local int64_t random_calls_here = 0;
// KELM_TEST_SLOW_CREATE: the prefix (empty: none) and the wait.
char slow_prefix[256];
std::size_t slow_prefix_length = 0;
uint64_t slow_milliseconds = 0;
bool no_unnamed_files = false;

uint64_t number_from(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

void map_tally(const char* path) {
  if (path == nullptr) return;
  const int descriptor = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  constexpr std::size_t SIZE = 2 * sizeof(uint64_t);
  if (descriptor < 0 || ftruncate(descriptor, SIZE) != 0) return;
  void* room = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  close(descriptor);
  if (room == MAP_FAILED) return;
  auto* slots = static_cast<std::atomic<uint64_t>*>(room);
  new (&slots[0]) std::atomic<uint64_t>(0);
  new (&slots[1]) std::atomic<uint64_t>(0);
  tally = slots;
}

// Counts one allocation; true when it is to fail.
bool fails() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  const uint64_t k = allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (tally != nullptr) tally[0].store(k, std::memory_order_relaxed);
  if ((fail_from != 0 && k >= fail_from) || k == fail_only) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

void read_slow_create(const char* text) {
  if (text == nullptr) return;
  const char* colon = std::strrchr(text, ':');
  if (colon == nullptr || static_cast<std::size_t>(colon - text) >= sizeof slow_prefix) return;
  slow_prefix_length = static_cast<std::size_t>(colon - text);
  std::memcpy(slow_prefix, text, slow_prefix_length);
  slow_milliseconds = std::strtoull(colon + 1, nullptr, 10);
}

using Main = int (*)(int, char**, char**);
Main real_main = nullptr;
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
ThreadCreate real_create = nullptr;
using Open = int (*)(const char*, int, ...);
Open real_open = nullptr;
using Linkat = int (*)(int, const char*, int, const char*, int);
Linkat real_linkat = nullptr;

// After an open or a link to `path` was made: the wait that KELM_TEST_SLOW_CREATE asks for.
void slow_down(const char* path) {
  if (slow_prefix_length == 0 || std::strncmp(path, slow_prefix, slow_prefix_length) != 0) return;
  const int error = errno;
  const timespec wait{static_cast<time_t>(slow_milliseconds / 1000),
                      static_cast<long>(slow_milliseconds % 1000 * 1000000)};
  nanosleep(&wait, nullptr);
  errno = error;
}

int counted_main(int argc, char** argv, char** environment) {
  fail_from = number_from("KELM_TEST_FAIL_ALLOCATION_FROM");
  fail_only = number_from("KELM_TEST_FAIL_ALLOCATION_ONLY");
  fixed_random_calls = static_cast<int64_t>(number_from("KELM_TEST_FIXED_RANDOM_CALLS"));
  read_slow_create(std::getenv("KELM_TEST_SLOW_CREATE"));
  no_unnamed_files = number_from("KELM_TEST_NO_UNNAMED_FILES") != 0;
  map_tally(std::getenv("KELM_TEST_ALLOCATION_TALLY"));
  counting = true;
  return real_main(argc, argv, environment);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return fails() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return fails() ? nullptr : __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return fails() ? nullptr : __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return fails() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (fails()) return ENOMEM;
  void* made = __libc_memalign(alignment, size);
  if (made == nullptr) return ENOMEM;
  *block = made;
  return 0;
}

ssize_t getrandom(void* buffer, std::size_t length, unsigned flags) {
  if (random_calls_here++ < fixed_random_calls) {
    std::memset(buffer, 0, length);
    return static_cast<ssize_t>(length);
  }
  return syscall(SYS_getrandom, buffer, length, flags);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                   void* argument) {
  if (tally != nullptr) {
    uint64_t none = 0;
    tally[1].compare_exchange_strong(none, allocations.load(), std::memory_order_relaxed);
  }
  return real_create(thread, attributes, routine, argument);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  if ((flags & O_CREAT) != 0 || unnamed) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  if (unnamed && no_unnamed_files) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (real_open == nullptr) real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  const int descriptor = real_open(path, flags, mode);
  if ((flags & O_CREAT) != 0) slow_down(path);
  return descriptor;
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  if (real_linkat == nullptr) real_linkat = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
  const int result = real_linkat(from_directory, from, to_directory, to, flags);
  slow_down(to);
  return result;
}

using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

// The C library's entry calls main through here, which is how the shim knows when main starts.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the C library's name
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
  real_main = main;
  // Looked up before main, so that the lookup's own allocations are neither counted nor failed.
  real_create = reinterpret_cast<ThreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  real_linkat = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
  const auto real_start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

}  // extern "C"
