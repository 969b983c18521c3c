#include "run/held_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "solver/stop.h"

// These tests take the tables of one word of cells.
using Cells = uint64_t;

namespace {

// A solution that names its worker and its number within the worker: piece w, orientation k.
std::vector<Placement> solution(int32_t worker, int32_t k, int32_t pieces) {
  std::vector<Placement> placements(static_cast<std::size_t>(pieces), Placement{worker, k});
  return placements;
}

// Worker w's parts hold solutions numbered on from one another; part p of worker w holds
// `sizes[p]` of them.
struct Plan {
  std::vector<int32_t> part_worker;
  std::vector<int32_t> first;  // the number of each part's first solution within its worker
  std::vector<int32_t> size;
};

Plan plan(int32_t workers, const std::vector<int32_t>& sizes) {
  Plan made;
  for (int32_t w = 0; w < workers; ++w) {
    int32_t next = 0;
    for (const int32_t size : sizes) {
      made.part_worker.push_back(w);
      made.first.push_back(next);
      made.size.push_back(size);
      next += size;
    }
  }
  return made;
}

// Each worker's lines without their dates: "#n w w w ..." must run from 1 in order.
void expect_in_order(const std::string& text, int32_t workers, int32_t per_worker, int32_t pieces) {
  std::vector<int32_t> seen(static_cast<std::size_t>(workers), 0);
  std::istringstream in(text);
  int32_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    int32_t number = 0;
    int32_t piece = 0;
    char letter = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "#%d %d%c", &number, &piece, &letter), 3) << line;
    auto& count = seen[static_cast<std::size_t>(piece - 1)];
    ASSERT_EQ(number, ++count) << line;
    // The orientation letter is the solution's number within its worker, modulo 24.
    ASSERT_EQ(letter, 'a' + (number - 1) % 24) << line;
    ASSERT_EQ(std::count(line.begin(), line.end(), '.'), pieces - 1) << line;
  }
  EXPECT_EQ(lines, workers * per_worker);
}

TEST(HeldLines, EveryWorkersLinesComeInItsOrderWhateverThePoolHolds) {
  // Parts taken in reverse within each thread's share, so that most finish before the ones
  // ahead of them; pools from one block (slots wait, then write directly) to room for all.
  const std::vector<int32_t> sizes = {300, 5, 0, 700, 1, 256, 257, 40};
  const int32_t workers = 3;
  const int32_t per_worker = std::accumulate(sizes.begin(), sizes.end(), 0);
  // The built-in puzzle's twelve pieces and another puzzle's three.
  const struct {
    int32_t pieces;
    std::size_t capacity;
  } cases[] = {{12, HELD_BLOCK}, {12, 4 * HELD_BLOCK}, {12, 0}, {3, 2 * HELD_BLOCK}};
  for (const auto& c : cases) {
    const int32_t pieces = c.pieces;
    const std::size_t capacity = c.capacity;
    SCOPED_TRACE(testing::Message() << pieces << " pieces, capacity " << capacity);
    const Plan p = plan(workers, sizes);
    std::ostringstream out;
    HeldLines held(p.part_worker, pieces, out, capacity);
    // Thread t begins worker w's parts t, t + threads, ... in that worker's order.
    const int32_t threads = 4;
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int32_t t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        const auto room = held.make_room();
        for (int32_t w = 0; w < workers; ++w)
          for (std::size_t q = static_cast<std::size_t>(t); q < sizes.size(); q += threads) {
            const auto part = static_cast<int32_t>(static_cast<std::size_t>(w) * sizes.size() + q);
            HeldLines::Writer writer{&held, room.get()};
            held.begin(writer, part);
            for (int32_t k = 0; k < p.size[static_cast<std::size_t>(part)]; ++k) {
              const auto s =
                  solution(w, (p.first[static_cast<std::size_t>(part)] + k) % 24, pieces);
              HeldLines::add<Cells>(s.data(), nullptr, &writer);
            }
            held.finish(writer);
          }
      });
    for (auto& thread : pool) thread.join();
    expect_in_order(out.str(), workers, per_worker, pieces);
    for (int32_t w = 0; w < workers; ++w)
      EXPECT_EQ(held.written(w), static_cast<uint64_t>(per_worker));
  }
}

}  // namespace
