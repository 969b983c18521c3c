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
//   KELM_TEST_FIXED_RANDOM_CALLS=N    the first N calls of getrandom give all-zero bytes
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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
std::atomic<int64_t> fixed_random_calls{0};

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

using Main = int (*)(int, char**, char**);
Main real_main = nullptr;
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
ThreadCreate real_create = nullptr;

int counted_main(int argc, char** argv, char** environment) {
  fail_from = number_from("KELM_TEST_FAIL_ALLOCATION_FROM");
  fail_only = number_from("KELM_TEST_FAIL_ALLOCATION_ONLY");
  fixed_random_calls = static_cast<int64_t>(number_from("KELM_TEST_FIXED_RANDOM_CALLS"));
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
  if (fixed_random_calls.fetch_sub(1) > 0) {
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

using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

// The C library's entry calls main through here, which is how the shim knows when main starts.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the C library's name
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
  real_main = main;
  // Looked up before main, so that the lookup's own allocations are neither counted nor failed.
  real_create = reinterpret_cast<ThreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  const auto real_start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

}  // extern "C"
