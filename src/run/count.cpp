#include "run/count.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <mutex>

#include "solver/packing_search.h"
#include "solver/prepare.h"
#include "solver/progress.h"
#include "solver/sorted_search.h"
#include "solver/stop.h"

namespace {

// The one lock around solution lines. Constant-initialised, so it exists before any thread
// starts and needs no first-use set-up.
std::mutex output_lock;

// The solutions in the order of the ordered search, one callback each.
int32_t count_in_order(const OrientationTable prepared, std::ostream* stream) {
  int32_t counter = 0;
  CountContext context{&counter, stream};
  sorted_search_solutions(prepared, print_solution_line, &context, 0, PIECE_COUNT);
  return counter;
}

// The number alone: the packing search, for a table it takes.
int32_t count_only(const OrientationTable prepared) {
  if (!packing_search_takes(prepared)) return count_in_order(prepared, nullptr);
  const auto tables = make_packing_tables(prepared);
  run_progress().planned.fetch_add(packing_work_all(*tables), std::memory_order_relaxed);
  return static_cast<int32_t>(count_all_packings(*tables));
}

}  // namespace

int32_t count_solutions(const OrientationTable table, std::ostream* stream) {
  const OrientationTableHolder prepared(prepare_orientation_table(table));
  return stream != nullptr ? count_in_order(prepared.get(), stream) : count_only(prepared.get());
}

void print_solution_line(const Board&, const Placement* placements, void* context) {
  const auto& count = *static_cast<CountContext*>(context);
  ++*count.counter;
  if (count.stream == nullptr) return;

  const std::lock_guard<std::mutex> guard(output_lock);
  const std::time_t now = std::time(nullptr);
  // "#" + number + " " + 12 x ("." + two digits + letter) + " @" + ctime's 26 characters.
  char line[128];
  char* out = line;
  *out++ = '#';
  out = std::to_chars(out, line + sizeof line, *count.counter).ptr;
  *out++ = ' ';
  for (int32_t d = 0; d < PIECE_COUNT; ++d) {
    if (d > 0) *out++ = '.';
    out = std::to_chars(out, line + sizeof line, placements[d].piece + 1).ptr;
    *out++ = static_cast<char>('a' + placements[d].orientation);
  }
  *out++ = ' ';
  *out++ = '@';
  const char* date = std::ctime(&now);
  if (date == nullptr) date = "\n";
  const std::size_t date_length = std::strlen(date);
  count.stream->write(line, out - line).write(date, static_cast<std::streamsize>(date_length));
  // A stream that has failed stays failed: every later line would be lost too.
  if (!count.stream->flush()) request_stop();
}
