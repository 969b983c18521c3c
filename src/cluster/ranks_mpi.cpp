// The count over MPI ranks: the master's queue of parts and the workers' queues ahead.
//
// The messages, all between rank 0 and one worker, of 64-bit numbers. A worker asks (TAG_ASK):
// how many parts it wants, then the counts it has finished since it last asked, as triples (the
// part, the low and the high 64 bits of its count). The master answers each ask for one part or
// more (TAG_PARTS) with up to that many parts, or with none once none is left, which is the last
// answer the worker gets; an ask for none, which only brings counts, gets no answer. A worker has
// one ask unanswered at most, and every send is one that does not wait for its receiver: a batch is
// too large to be sent before it is received, and a worker and the master that each waited for the
// other to take its message would wait for ever.
//
// A worker asks once its queue holds less than QUEUE_LOW_TIME of work at the pace of its last
// parts (or fewer parts than its threads and one more), for as many as it counts in
// QUEUE_AHEAD_TIME at that pace (but at least its threads and two more): a
// tiny part costs the master and the worker a message in a batch, not a round trip of its own,
// while a worker holds no more than a few milliseconds of work that others could have done when
// the parts run out. The queue is that deep because a worker's own thread, woken among its busy
// counting threads on a loaded machine, may wait milliseconds for a core; near the end the master
// hands out smaller batches, so that the last parts are spread over the workers.

#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <mpi.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

constexpr int TAG_ASK = 1;
constexpr int TAG_PARTS = 2;
constexpr auto QUEUE_LOW_TIME = std::chrono::milliseconds(5);
constexpr auto QUEUE_AHEAD_TIME = std::chrono::milliseconds(10);
constexpr uint64_t ASK_MOST = 4096;

// The pause between two polls of a rank that waits: a few polls at once, then sleeps doubling
// from a least to a most (a sleep costs some 20 microseconds of system time in a virtual machine),
// so that a waiting rank takes a few per cent of a core at most, and one that is answered soon is
// answered within a few microseconds; a worker polls only for an answer.
constexpr int POLLS_AT_ONCE = 4;
constexpr auto MASTER_PAUSE_LEAST = std::chrono::microseconds(16);
constexpr auto MASTER_PAUSE_MOST = std::chrono::microseconds(64);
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

// The message from `source` with `tag`, if one has come: received whole into `numbers`.
bool receive_if_come(int source, int tag, std::vector<uint64_t>& numbers, int& from) {
  int come = 0;
  MPI_Status status;
  MPI_Iprobe(source, tag, MPI_COMM_WORLD, &come, &status);
  if (come == 0) return false;
  int length = 0;
  MPI_Get_count(&status, MPI_UINT64_T, &length);
  numbers.resize(static_cast<std::size_t>(length));
  from = status.MPI_SOURCE;
  MPI_Recv(numbers.data(), length, MPI_UINT64_T, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return true;
}

// A worker's parts queued ahead and its finished counts, between its own thread (which talks to
// the master) and its counting threads. The own thread is woken when the queue falls low, and
// after the last part came, at each count.
class WorkerQueue final : public PartFeed {
 public:
  explicit WorkerQueue(std::size_t low) : low_(low) {}

  // The queue is low below this many parts.
  void set_low(std::size_t low) {
    const std::lock_guard<std::mutex> lock(mutex_);
    low_ = low;
  }

  std::optional<std::size_t> next() override {
    std::unique_lock<std::mutex> lock(mutex_);
    have_part_.wait(lock, [this] { return !parts_.empty() || ended_ || stop_requested(); });
    if (parts_.empty()) return std::nullopt;
    const std::size_t part = parts_.front();
    parts_.pop_front();
    ++begun_;
    if (parts_.size() < low_) wake_.notify_one();
    return part;
  }
  void counted(std::size_t part, SolutionCount count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    counts_.push_back(part);
    counts_.push_back(static_cast<uint64_t>(count));
    counts_.push_back(static_cast<uint64_t>(count >> 64));
    if (ended_ || parts_.size() < low_) wake_.notify_one();
  }

  void add(const std::vector<uint64_t>& parts) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      parts_.insert(parts_.end(), parts.begin(), parts.end());
    }
    have_part_.notify_all();
  }
  void end() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    have_part_.notify_all();
  }
  // Waits `forever` until the queue is low or (after the last part) a count is finished, or else
  // for `pause`; then moves the finished counts to the end of `counts` and answers how many
  // parts are queued and how many were begun in all.
  std::pair<std::size_t, uint64_t> take_counts(bool forever, std::chrono::microseconds pause,
                                               std::vector<uint64_t>& counts) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (forever) {
      wake_.wait(lock, [this] {
        return (!ended_ && parts_.size() < low_) || (ended_ && !counts_.empty()) ||
               stop_requested();
      });
    } else if (pause.count() > 0) {
      wake_.wait_for(lock, pause, [] { return stop_requested(); });
    }
    counts.insert(counts.end(), counts_.begin(), counts_.end());
    counts_.clear();
    return {parts_.size(), begun_};
  }

 private:
  std::size_t low_;
  std::mutex mutex_;
  std::condition_variable have_part_;
  std::condition_variable wake_;
  std::deque<std::size_t> parts_;
  std::vector<uint64_t> counts_;
  uint64_t begun_ = 0;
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

bool same_count_on_every_rank(const CountParts& parts) {
  uint64_t mine[2] = {std::stoull(parts.fingerprint(), nullptr, 16), parts.size()};
  uint64_t master[2] = {mine[0], mine[1]};
  MPI_Bcast(master, 2, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  int same = master[0] == mine[0] && master[1] == mine[1] ? 1 : 0;
  int all = 0;
  MPI_Allreduce(&same, &all, 1, MPI_INT, MPI_LAND, MPI_COMM_WORLD);
  return all != 0;
}

void hand_out_parts(const RankGroup& ranks, const std::vector<std::size_t>& todo, PartSink& sink) {
  std::size_t next = 0;
  std::size_t out = 0;  // parts handed out whose counts are not back
  int ended = 0;        // workers told that none is left
  std::vector<uint64_t> message;
  // By worker, the answer on its way: the master never waits for a worker to take it.
  std::vector<std::vector<uint64_t>> answers(static_cast<std::size_t>(ranks.size));
  std::vector<MPI_Request> sending(answers.size(), MPI_REQUEST_NULL);
  Backoff backoff(MASTER_PAUSE_LEAST, MASTER_PAUSE_MOST);
  while (out > 0 || ended < ranks.size - 1) {
    int worker = 0;
    if (!receive_if_come(MPI_ANY_SOURCE, TAG_ASK, message, worker)) {
      sink.idle();
      sleep_for(backoff.next());
      continue;
    }
    backoff.reset();
    for (std::size_t i = 1; i + 2 < message.size(); i += 3) {
      --out;
      const SolutionCount count = SolutionCount{message[i + 2]} << 64 | message[i + 1];
      if (!sink.counted(static_cast<std::size_t>(message[i]), count)) next = todo.size();
    }
    if (message.empty() || message[0] == 0) continue;
    // Near the end the batches shrink, so that the last parts are spread over the workers.
    const std::size_t left = todo.size() - next;
    const auto handed = std::min<std::size_t>(
        {static_cast<std::size_t>(message[0]), left,
         std::max<std::size_t>(1, left / (2 * static_cast<std::size_t>(ranks.size - 1)))});
    const auto at = static_cast<std::size_t>(worker);
    // The worker took the last answer before it asked again, so this wait is short.
    MPI_Wait(&sending[at], MPI_STATUS_IGNORE);
    answers[at].assign(todo.begin() + static_cast<std::ptrdiff_t>(next),
                       todo.begin() + static_cast<std::ptrdiff_t>(next + handed));
    next += handed;
    out += handed;
    if (handed == 0) ++ended;
    MPI_Isend(answers[at].data(), static_cast<int>(handed), MPI_UINT64_T, worker, TAG_PARTS,
              MPI_COMM_WORLD, &sending[at]);
  }
  MPI_Waitall(static_cast<int>(sending.size()), sending.data(), MPI_STATUSES_IGNORE);
}

void count_for_master(const CountParts& parts, int32_t threads) {
  const auto counting_threads = static_cast<std::size_t>(std::max(threads, 1));
  uint64_t low = counting_threads + 1;
  WorkerQueue queue(low);
  CountingThreads counting(parts, queue, threads, false);
  if (counting.started() == 0) throw std::bad_alloc();
  bool asking = false;  // an ask is unanswered
  bool ended = false;
  uint64_t held = 0;  // parts received whose counts are not on their way
  // The counts not sent yet, and the message on its way (one at most: a send that waited for the
  // master, while the master waits for this worker to take its answer, would never end).
  std::vector<uint64_t> counts;
  std::vector<uint64_t> message;
  MPI_Request sending = MPI_REQUEST_NULL;
  std::vector<uint64_t> answer;
  Backoff backoff(WORKER_PAUSE_LEAST, WORKER_PAUSE_MOST);
  auto pause = std::chrono::microseconds(0);
  // The pace of the last parts: begun since the last ask, and when it was.
  uint64_t begun_before = 0;
  auto asked_at = Clock::now();
  while (!ended || held > 0 || sending != MPI_REQUEST_NULL) {
    // Nothing to await, nothing on its way and nothing left to send: only the threads can change
    // anything.
    const bool idle = !asking && sending == MPI_REQUEST_NULL && (!ended || counts.empty());
    const auto [queued, begun] = queue.take_counts(idle, pause, counts);
    int sent_before = 1;
    if (sending != MPI_REQUEST_NULL) MPI_Test(&sending, &sent_before, MPI_STATUS_IGNORE);
    bool sent = false;
    if (sent_before != 0 && ((!ended && !asking && queued < low) || (ended && !counts.empty()))) {
      message.assign(1, 0);
      if (!ended) {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - asked_at).count();
        const double pace = seconds > 0 ? static_cast<double>(begun - begun_before) / seconds : 0;
        const auto parts_in = [pace](auto time) {
          return static_cast<uint64_t>(pace * std::chrono::duration<double>(time).count());
        };
        low = std::clamp<uint64_t>(parts_in(QUEUE_LOW_TIME), counting_threads + 1, ASK_MOST / 2);
        queue.set_low(low);
        const uint64_t wanted = std::max<uint64_t>(
            std::clamp<uint64_t>(parts_in(QUEUE_AHEAD_TIME), counting_threads + 2, ASK_MOST),
            low + 1);
        // An ask for none would get no answer.
        message[0] = wanted > queued ? wanted - queued : 1;
        begun_before = begun;
        asked_at = now;
        asking = true;
      }
      message.insert(message.end(), counts.begin(), counts.end());
      held -= counts.size() / 3;
      counts.clear();
      MPI_Isend(message.data(), static_cast<int>(message.size()), MPI_UINT64_T, 0, TAG_ASK,
                MPI_COMM_WORLD, &sending);
      sent = true;
    }
    int from = 0;
    const bool answered = asking && receive_if_come(0, TAG_PARTS, answer, from);
    if (answered) {
      asking = false;
      held += answer.size();
      if (answer.empty()) {
        ended = true;
        queue.end();
      } else {
        queue.add(answer);
      }
    }
    if (answered || sent) {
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
