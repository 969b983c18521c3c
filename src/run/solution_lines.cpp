#include "run/solution_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <mutex>

#include "solver/stop.h"

namespace {

// The one lock around solution lines. Constant-initialised, so it exists before any thread
// starts and needs no first-use set-up.
std::mutex output_lock;

}  // namespace

namespace {

// "#" + number + " " + pieces x ("." + number + letter) + " @" + ctime's text (26 characters,
// its line end included), into [out, end), which holds at least solution_line_room(pieces)
// characters; returns the line's end.
char* format_solution_line(char* out, char* end, uint64_t number, const Placement* placements,
                           int32_t pieces, const char* date, std::size_t date_length) {
  *out++ = '#';
  out = std::to_chars(out, end, number).ptr;
  *out++ = ' ';
  for (int32_t d = 0; d < pieces; ++d) {
    if (d > 0) *out++ = '.';
    out = std::to_chars(out, end, placements[d].piece + 1).ptr;
    *out++ = static_cast<char>('a' + placements[d].orientation);
  }
  *out++ = ' ';
  *out++ = '@';
  std::memcpy(out, date, date_length);
  return out + date_length;
}

// ctime's text of now, or a bare line end where there is none; called under output_lock, which
// also guards ctime's one buffer.
const char* date_now(std::size_t& length) {
  const std::time_t now = std::time(nullptr);
  const char* date = std::ctime(&now);
  if (date == nullptr || std::strlen(date) > MAX_DATE_LENGTH) date = "\n";
  length = std::strlen(date);
  return date;
}

void write_and_flush(std::ostream& stream, const char* text, std::size_t length) {
  stream.write(text, static_cast<std::streamsize>(length));
  // A stream that has failed stays failed: every later line would be lost too.
  if (!stream.flush()) request_stop();
}

}  // namespace

void write_solution_line(std::ostream& stream, uint64_t number, const Placement* placements,
                         int32_t pieces) {
  pieces = std::min(pieces, MAX_LINE_PIECES);
  const std::lock_guard<std::mutex> guard(output_lock);
  std::size_t date_length = 0;
  const char* date = date_now(date_length);
  char line[solution_line_room(MAX_LINE_PIECES)];
  const char* end =
      format_solution_line(line, line + sizeof line, number, placements, pieces, date, date_length);
  write_and_flush(stream, line, static_cast<std::size_t>(end - line));
}

void write_solution_lines(std::ostream& stream, uint64_t& number, const Placement* solutions,
                          int32_t pieces, std::size_t count, char* text) {
  if (count == 0) return;
  pieces = std::min(pieces, MAX_LINE_PIECES);
  const std::lock_guard<std::mutex> guard(output_lock);
  std::size_t date_length = 0;
  const char* date = date_now(date_length);
  char* const room_end = text + count * solution_line_room(pieces);
  char* end = text;
  for (std::size_t k = 0; k < count; ++k)
    end = format_solution_line(end, room_end, ++number,
                               solutions + k * static_cast<std::size_t>(pieces), pieces, date,
                               date_length);
  write_and_flush(stream, text, static_cast<std::size_t>(end - text));
}
