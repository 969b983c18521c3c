// The count over MPI ranks: the master's queue of parts and the workers' queues ahead.
//
// The messages, all to or from rank 0: a part to count (TAG_PART, one 64-bit number; NO_PART
// says that none is left, and is the last message a worker gets), and a part's count back
// (TAG_COUNT, the part and its count). The master first sends each worker as many parts as it
// keeps queued, then one part (or NO_PART) in answer to each count: so a worker that has sent n
// counts before NO_PART came awaits exactly queue_ahead + n messages in all, and knows when one
// can still come.

#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>

#include "cluster/journal.h"
#include "cluster/part_threads.h"
#include "cluster/ranks.h"
#include "solver/stop.h"

namespace {

constexpr int TAG_PART = 1;
constexpr int TAG_COUNT = 2;
constexpr uint64_t NO_PART = UINT64_MAX;

// The parts a worker holds beyond those being counted.
int32_t queue_ahead(int32_t threads) {
  return std::max(threads, 1) + 2;
}

// The pause between two polls of a rank that waits: a few polls at once, then sleeps doubling
// from a least to a most (a sleep costs some 20 microseconds of system time in a virtual machine), so that a waiting rank takes a few per cent of a core at most, and one
// that is answered soon is answered within a few microseconds. The master's most is longer: the
// workers' queues ahead cover its pauses, and it waits through every part of the run; a worker
// polls only while its queue is empty.
constexpr int POLLS_AT_ONCE = 32;
constexpr auto MASTER_PAUSE_LEAST = std::chrono::microseconds(16);
constexpr auto MASTER_PAUSE_MOST = std::chrono::microseconds(256);
constexpr auto WORKER_PAUSE_LEAST = std::chrono::microseconds(4);
constexpr auto WORKER_PAUSE_MOST = std::chrono::microseconds(64);

class Backoff {
 public:
  Backoff(std::chrono::microseconds least, std::chrono::microseconds most)
      : least_(least), most_(most), pause_(least) {}
  void reset() {
    polls_ = 0;
    pause_ = least_;
  }
  // The pause before the next poll; zero while polling at once.
  std::chrono::microseconds next() {
    if (++polls_ <= POLLS_AT_ONCE) return std::chrono::microseconds(0);
    const auto pause = pause_;
    pause_ = std::min(pause_ * 2, most_);
    return pause;
  }

 private:
  std::chrono::microseconds least_;
  std::chrono::microseconds most_;
  int polls_ = 0;
  std::chrono::microseconds pause_;
};

void sleep_for(std::chrono::microseconds pause) {
  if (pause.count() == 0) return;
  const timespec time{0, static_cast<long>(pause.count()) * 1000};
  nanosleep(&time, nullptr);
}

void send_part(int worker, uint64_t part) {
  MPI_Send(&part, 1, MPI_UINT64_T, worker, TAG_PART, MPI_COMM_WORLD);
}

// A worker's parts queued ahead and its finished counts, between its own thread (which talks to
// the master) and its counting threads.
class WorkerQueue final : public PartFeed {
 public:
  std::optional<std::size_t> next() override {
    std::unique_lock<std::mutex> lock(mutex_);
    have_part_.wait(lock, [this] { return !parts_.empty() || ended_ || stop_requested(); });
    if (parts_.empty()) return std::nullopt;
    const std::size_t part = parts_.front();
    parts_.pop_front();
    return part;
  }
  void counted(std::size_t part, uint64_t count) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back({part, count});
    }
    have_count_.notify_one();
  }

  // Parts queued that no thread has begun.
  std::size_t queued() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return parts_.size();
  }
  void add(std::size_t part) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      parts_.push_back(part);
    }
    have_part_.notify_one();
  }
  void end() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    have_part_.notify_all();
  }
  // The counts finished since the last call; waits for one, for at most `pause` unless forever.
  std::vector<std::array<uint64_t, 2>> take_counts(bool forever, std::chrono::microseconds pause) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto any = [this] { return !finished_.empty() || stop_requested(); };
    if (forever)
      have_count_.wait(lock, any);
    else if (pause.count() > 0)
      have_count_.wait_for(lock, pause, any);
    std::vector<std::array<uint64_t, 2>> counts;
    for (const PartCount& c : finished_) counts.push_back({c.part, c.count});
    finished_.clear();
    return counts;
  }

 private:
  std::mutex mutex_;
  std::condition_variable have_part_;
  std::condition_variable have_count_;
  std::deque<std::size_t> parts_;
  std::vector<PartCount> finished_;
  bool ended_ = false;
};

}  // namespace

std::variant<RankGroup, std::string> join_ranks(int& argc, char**& argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  RankGroup ranks;
  MPI_Comm_rank(MPI_COMM_WORLD, &ranks.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks.size);
  // The pauses of the waiting ranks are a few microseconds: the kernel's default slack of 50
  // would make each of them that long.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
  return ranks;
}

void leave_ranks() {
  MPI_Finalize();
}

void abort_ranks(int status) {
  MPI_Abort(MPI_COMM_WORLD, status);
  std::abort();
}

bool same_count_on_every_rank(const CountParts& parts) {
  uint64_t mine[2] = {std::stoull(parts.fingerprint(), nullptr, 16), parts.size()};
  uint64_t master[2] = {mine[0], mine[1]};
  MPI_Bcast(master, 2, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  int same = master[0] == mine[0] && master[1] == mine[1] ? 1 : 0;
  int all = 0;
  MPI_Allreduce(&same, &all, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
  return all != 0;
}

void hand_out_parts(const RankGroup& ranks, const std::vector<std::size_t>& todo, int32_t threads,
                    PartSink& sink) {
  std::size_t next = 0;
  std::size_t out = 0;  // parts handed out whose counts are not back
  std::vector<bool> ended(static_cast<std::size_t>(ranks.size), false);
  const auto give = [&](int worker) {
    if (next < todo.size()) {
      send_part(worker, todo[next++]);
      ++out;
    } else if (!ended[static_cast<std::size_t>(worker)]) {
      send_part(worker, NO_PART);
      ended[static_cast<std::size_t>(worker)] = true;
    }
  };
  for (int worker = 1; worker < ranks.size; ++worker)
    for (int32_t i = 0; i < queue_ahead(threads); ++i) give(worker);
  uint64_t count[2];
  MPI_Request request = MPI_REQUEST_NULL;
  Backoff backoff(MASTER_PAUSE_LEAST, MASTER_PAUSE_MOST);
  while (out > 0) {
    if (request == MPI_REQUEST_NULL)
      MPI_Irecv(count, 2, MPI_UINT64_T, MPI_ANY_SOURCE, TAG_COUNT, MPI_COMM_WORLD, &request);
    int arrived = 0;
    MPI_Status status;
    MPI_Test(&request, &arrived, &status);
    if (arrived == 0) {
      sink.idle();
      sleep_for(backoff.next());
      continue;
    }
    backoff.reset();
    --out;
    if (!sink.counted(static_cast<std::size_t>(count[0]), count[1])) next = todo.size();
    give(status.MPI_SOURCE);
  }
  for (int worker = 1; worker < ranks.size; ++worker) give(worker);
}

void count_for_master(const CountParts& parts, int32_t threads) {
  WorkerQueue queue;
  CountingThreads counting(parts, queue, threads, false);
  if (counting.started() == 0) throw std::bad_alloc();
  int64_t awaited = queue_ahead(threads);  // messages the master will still send
  int64_t held = 0;                        // parts received whose counts are not sent
  bool ended = false;
  uint64_t part = 0;
  MPI_Request request = MPI_REQUEST_NULL;
  Backoff backoff(WORKER_PAUSE_LEAST, WORKER_PAUSE_MOST);
  auto pause = std::chrono::microseconds(0);
  while (!ended || held > 0) {
    if (!ended && request == MPI_REQUEST_NULL)
      MPI_Irecv(&part, 1, MPI_UINT64_T, 0, TAG_PART, MPI_COMM_WORLD, &request);
    // With no message to come, only a finished count can change anything; while a part is queued
    // ahead no thread can run dry, and a message can wait until the next count is sent.
    const bool at_ease = ended || awaited == 0 || queue.queued() > 0;
    const auto counts = queue.take_counts(at_ease && held > 0, pause);
    for (const auto& c : counts) {
      MPI_Send(c.data(), 2, MPI_UINT64_T, 0, TAG_COUNT, MPI_COMM_WORLD);
      --held;
      if (!ended) ++awaited;
    }
    int arrived = 0;
    if (!ended && awaited > 0) MPI_Test(&request, &arrived, MPI_STATUS_IGNORE);
    if (arrived != 0) {
      --awaited;
      if (part == NO_PART) {
        ended = true;
        queue.end();
      } else {
        ++held;
        queue.add(static_cast<std::size_t>(part));
      }
    }
    if (arrived != 0 || !counts.empty()) {
      backoff.reset();
      pause = std::chrono::microseconds(0);
    } else {
      pause = backoff.next();
    }
    if (stop_requested()) break;
  }
  queue.end();
  counting.join();
}
