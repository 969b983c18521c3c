#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cluster/slice.h"
#include "solver/solution_count.h"

// The journal of a count (-journal FILE): the parts already counted and their counts, so that
// the same command run again after any failure counts only the others. Plain text, a line each:
//
//   kelm journal 1.0.0
//   fingerprint 0123456789abcdef parts 5231 slice 1/1
//   part 17 1234
//   part 3 0
//
// the version that wrote it, the count it is of (count_parts.h: the fingerprint and the number
// of parts; the slice of a -part run, 1/1 otherwise), then one line per finished part in the
// order they finished. Each line is appended by a write of its own, so a run that is killed loses
// no finished part; the file is synced about once a second, so a machine that goes down loses a
// second of work at most, and may leave a torn last line, which is ignored (and cut off before the
// next run appends).

// The most parts a journal or a slice line may name: more than any split makes (count_parts.h).
constexpr std::size_t JOURNAL_PARTS_MOST = 40'000'000;

struct JournalHeader {
  std::string fingerprint;
  std::size_t parts = 0;
  Slice slice;
};

struct PartCount {
  std::size_t part;
  SolutionCount count;
};

// A journal's text, read.
struct JournalText {
  std::string version;
  JournalHeader header;
  std::vector<PartCount> done;
  // The bytes of its whole lines: a torn last line lies beyond.
  std::size_t whole = 0;
};

// The text read, or what is wrong with it (a journal's line that is none, a part out of range
// or outside the slice, a part twice).
std::variant<JournalText, std::string> read_journal_text(std::string_view text);

// Whether a file's text is meant as a journal (it starts as one), rather than as slice lines.
bool looks_like_journal(std::string_view text);

// Why a journal cannot be used, for "kelm: FILE: <reason>", and what the run's status says.
struct JournalFault {
  enum Kind {
    unusable,  // cannot be opened, read or written, or is not a file this run may trust
    foreign,   // of another count: another puzzle, split, slice or version
    damaged,   // not a journal, or a line in it is none
  };
  Kind kind;
  std::string reason;
};

// The file's whole text through an open descriptor, or the reason it cannot be read.
std::optional<std::string> read_whole_file(int descriptor, int& error);

// A journal open for appending.
class Journal {
 public:
  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  // Opens the file for the count of `header`: a new one (created, or found empty) gets the
  // header; one of that count is taken up, its torn last line cut off. Never through a symbolic
  // link at the name, never a file that is not regular or that another user owns: a journal
  // decides which parts are counted and adds its counts to the result, so only the user's own is
  // trusted.
  std::optional<JournalFault> open(const std::string& name, const JournalHeader& header);

  // The parts the journal held when it was opened.
  const std::vector<PartCount>& done() const { return done_; }

  // Appends a part's line; syncs when the last sync is a second old. False when the write or the
  // sync failed: error() says why, and the journal takes nothing more.
  bool record(std::size_t part, SolutionCount count);
  // Syncs what was appended since the last sync: at the end, and about once a second by a
  // caller that records nothing for a while. False as for record.
  bool sync();
  bool sync_if_due();
  int error() const { return error_; }

 private:
  int descriptor_ = -1;
  int error_ = 0;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point synced_;
  std::vector<PartCount> done_;
};
