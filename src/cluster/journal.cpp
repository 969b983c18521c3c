/*
 * Keeps an append-only text record of finished parts and takes it up again on a later run. Opening
 * checks the file itself, reads it whole, compares its header with the expected one, and cuts it
 * back to its last complete line before anything is appended. Recording then adds one line per
 * part and syncs when due. The first failed write or sync is kept in error_, and from then on
 * every record and sync reports failure without touching the file.
 */
#include "cluster/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cluster/count_text.h"

namespace {

constexpr std::string_view FIRST_WORDS = "kelm journal ";
constexpr auto SYNC_INTERVAL = std::chrono::seconds(1);

// Serves both as the text written to a new journal and as the text a torn header is compared with,
// so the two cannot differ.
std::string header_text(const JournalHeader& header) {
  return std::string(FIRST_WORDS) + KELM_VERSION + "\nfingerprint " + header.fingerprint +
         " parts " + std::to_string(header.parts) + " slice " + header.slice.name() + "\n";
}

// The words of a line separated by single spaces.
std::vector<std::string_view> words(std::string_view line) {
  // Two spaces in a row, or one at the end, give an empty word, so such a line fails the callers'
  // checks of word count or content.
  std::vector<std::string_view> out;
  for (std::size_t space; (space = line.find(' ')) != std::string_view::npos;) {
    out.push_back(line.substr(0, space));
    line.remove_prefix(space + 1);
  }
  out.push_back(line);
  return out;
}

// A write may take only part of the text, so the loop goes on with the rest. A write of zero bytes
// is reported as EIO, or the loop might never end.
bool write_all(int descriptor, std::string_view text, int& error) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string line_number(std::size_t line) {
  return "line " + std::to_string(line) + ": ";
}

}  // namespace

bool looks_like_journal(std::string_view text) {
  return text.starts_with(FIRST_WORDS);
}

std::variant<JournalText, std::string> read_journal_text(std::string_view text) {
  JournalText journal;
  std::vector<bool> seen;
  std::size_t line = 0;
  // Only text ended by a newline is parsed. A torn "part 17 12" could be the start of "part 17
  // 1234" and would otherwise pass as a valid but wrong count.
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos;
       at = end + 1) {
    ++line;
    const std::vector<std::string_view> w = words(text.substr(at, end - at));
    if (line == 1) {
      if (w.size() != 3 || w[0] != "kelm" || w[1] != "journal" || w[2].empty())
        return std::string("not a kelm journal");
      journal.version = w[2];
    } else if (line == 2) {
      const auto parts = w.size() == 6 ? parse_decimal(w[3]) : std::nullopt;
      const auto slice = w.size() == 6 ? parse_slice(w[5]) : std::nullopt;
      // The size test comes first, so the words are indexed only when all six exist.
      if (w.size() != 6 || w[0] != "fingerprint" || w[1].size() != 16 ||
          w[1].find_first_not_of("0123456789abcdef") != std::string_view::npos || w[2] != "parts" ||
          w[4] != "slice" || !parts || *parts == 0 || *parts > JOURNAL_PARTS_MOST || !slice)
        return line_number(line) + "not the count a journal is of";
      journal.header = {std::string(w[1]), static_cast<std::size_t>(*parts), *slice};
      // The number of parts comes from the file; the limit checked above bounds this allocation.
      seen.assign(journal.header.parts, false);
    } else {
      const auto part = w.size() == 3 ? parse_decimal(w[1]) : std::nullopt;
      const auto count = w.size() == 3 ? parse_count(w[2]) : std::nullopt;
      if (w.size() != 3 || w[0] != "part" || !part || !count)
        return line_number(line) + "not a part and its count";
      if (*part >= journal.header.parts || !journal.header.slice.holds(*part))
        return line_number(line) + "part " + std::string(w[1]) + " is not one of the count's";
      // A repeated part would have its count added twice.
      if (seen[*part]) return line_number(line) + "part " + std::string(w[1]) + " comes twice";
      seen[*part] = true;
      journal.done.push_back({static_cast<std::size_t>(*part), *count});
    }
    // Moves on only after a line is accepted, so it ends just past the last newline.
    journal.whole = end + 1;
  }
  if (line < 2) return std::string("not a kelm journal");
  return journal;
}

std::optional<std::string> read_whole_file(int descriptor, int& error) {
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(block, static_cast<std::size_t>(got));
  }
}

// Closing does not sync; lines appended since the last sync need a call of sync() first.
Journal::~Journal() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<JournalFault> Journal::open(const std::string& name, const JournalHeader& header) {
  const auto unusable = [](int error) {
    return JournalFault{JournalFault::unusable, std::strerror(error)};
  };
  // O_NONBLOCK: a FIFO planted at the name must not hang the run before it is refused.
  descriptor_ =
      ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor_ < 0) {
    if (errno == ELOOP)
      return JournalFault{JournalFault::unusable,
                          "a symbolic link; a journal is never written through one"};
    return unusable(errno);
  }
  struct stat status {};
  // Asked of the open descriptor, not of the name, so the checks hold for the very file that is
  // read and written.
  if (::fstat(descriptor_, &status) != 0) return unusable(errno);
  if (!S_ISREG(status.st_mode)) return JournalFault{JournalFault::unusable, "not a regular file"};
  if (status.st_uid != ::geteuid())
    return JournalFault{JournalFault::unusable,
                        "owned by another user; only the user's own journal is taken up"};
  int failure = 0;
  const auto text = read_whole_file(descriptor_, failure);
  if (!text) return unusable(failure);
  const std::string expected = header_text(header);
  // Stays 0 for an empty file and for a torn or bare header, which are all started afresh below.
  std::size_t keep = 0;
  // A header torn as it was first written is begun again.
  if (!expected.starts_with(*text)) {
    auto read = read_journal_text(*text);
    if (auto* reason = std::get_if<std::string>(&read))
      return JournalFault{JournalFault::damaged, *reason};
    auto& journal = std::get<JournalText>(read);
    // The version is also hashed into the fingerprint, so it is compared first to give the more
    // exact reason.
    if (journal.version != KELM_VERSION)
      return JournalFault{JournalFault::foreign, "a journal of kelm " + journal.version +
                                                     ", not of this kelm " + KELM_VERSION};
    if (journal.header.fingerprint != header.fingerprint || journal.header.parts != header.parts)
      return JournalFault{JournalFault::foreign,
                          "a journal of another count (another puzzle, split or version)"};
    if (journal.header.slice.name() != header.slice.name())
      return JournalFault{JournalFault::foreign, "a journal of slice " +
                                                     journal.header.slice.name() +
                                                     ", not of slice " + header.slice.name()};
    // Taken over only once version, fingerprint, number of parts and slice all match.
    done_ = std::move(journal.done);
    keep = journal.whole;
  }
  // The tail must go before the first append, or the next line would join it: "part 17 12" and
  // "part 3 0" would become one unreadable line. O_APPEND then writes at the new end.
  if (keep < text->size() && ::ftruncate(descriptor_, static_cast<off_t>(keep)) != 0)
    return unusable(errno);
  if (keep == 0 && !write_all(descriptor_, expected, failure)) return unusable(failure);
  synced_ = std::chrono::steady_clock::now();
  // Makes the next due sync cover the header or the cut, even if no part has been recorded.
  dirty_ = true;
  return std::nullopt;
}

bool Journal::record(std::size_t part, SolutionCount count) {
  // A failed write may have left half a line, and nothing may be appended after it.
  if (error_ != 0) return false;
  // Built whole first, so that the line is handed over in a single write.
  const std::string line = "part " + std::to_string(part) + " " + count_text(count) + "\n";
  if (!write_all(descriptor_, line, error_)) return false;
  dirty_ = true;
  return sync_if_due();
}

bool Journal::sync() {
  if (error_ != 0) return false;
  if (!dirty_) return true;
  if (::fdatasync(descriptor_) != 0) {
    // dirty_ stays set, but the kept error stops a later call from trying again and reporting
    // success for data that may be lost.
    error_ = errno;
    return false;
  }
  dirty_ = false;
  synced_ = std::chrono::steady_clock::now();
  return true;
}

bool Journal::sync_if_due() {
  // With nothing due, an earlier failure is still reported.
  if (!dirty_ || std::chrono::steady_clock::now() - synced_ < SYNC_INTERVAL) return error_ == 0;
  return sync();
}
