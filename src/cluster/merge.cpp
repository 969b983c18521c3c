/*
 * Adds up the counts of several files once it has shown that together they cover one count
 * exactly. Each file is read whole into an Input, from a journal or from slice lines, and held
 * against the first file's fingerprint and number of parts. A table with one entry a part then
 * records which input claimed it, so that a second claim shows at once and a gap at the end. The
 * first fault met is returned in place of the sum.
 */
#include "cluster/merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <variant>

#include "cluster/journal.h"
#include "cluster/slice.h"

namespace {

// What one file covers: every part of its slices, or the parts of its journal.
struct Input {
  std::string file;
  // Slice lines carry no version, so their input keeps this one and passes the version check; only
  // a journal replaces it.
  std::string version = KELM_VERSION;
  std::string fingerprint;
  std::size_t parts = 0;
  std::vector<Slice> slices;
  std::vector<PartCount> done;
  SolutionCount count = 0;
};

MergeResult fault(MergeResult::Kind kind, const std::string& what, std::string reason) {
  return {kind, what, std::move(reason), {}};
}

std::optional<MergeResult> read_input(const std::string& file, Input& input) {
  input.file = file;
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one; both are then turned away as not regular
  // files.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return fault(MergeResult::unreadable, file, std::strerror(errno));
  struct stat status {};
  int error = 0;
  std::optional<std::string> text;
  if (::fstat(descriptor, &status) != 0)
    error = errno;
  else if (S_ISREG(status.st_mode))
    text = read_whole_file(descriptor, error);
  ::close(descriptor);
  if (!text) {
    return fault(MergeResult::unreadable, file,
                 error != 0 ? std::strerror(error) : "not a regular file");
  }
  if (looks_like_journal(*text)) {
    auto read = read_journal_text(*text);
    if (auto* reason = std::get_if<std::string>(&read))
      return fault(MergeResult::unreadable, file, *reason);
    auto& journal = std::get<JournalText>(read);
    input.version = journal.version;
    input.fingerprint = journal.header.fingerprint;
    input.parts = journal.header.parts;
    input.done = std::move(journal.done);
    for (const PartCount& part : input.done) input.count += part.count;
    return std::nullopt;
  }
  std::size_t line = 0;
  for (std::size_t at = 0; at < text->size();) {
    std::size_t end = text->find('\n', at);
    // A last line without a line end still counts: `at` then passes the size and ends the loop. A
    // blank line is no slice line and fails the file.
    if (end == std::string::npos) end = text->size();
    ++line;
    const auto slice = parse_slice_line(std::string_view(*text).substr(at, end - at));
    // An empty fingerprint means that no line was taken yet, as a parsed one has 16 digits, so the
    // first line sets what later ones must match. The number of parts is limited here because
    // merge_counts sizes its tables by it.
    if (!slice || slice->parts > JOURNAL_PARTS_MOST ||
        (!input.fingerprint.empty() &&
         (slice->fingerprint != input.fingerprint || slice->parts != input.parts)))
      return fault(MergeResult::unreadable, file,
                   "line " + std::to_string(line) + ": not a slice line of kelm -part");
    input.fingerprint = slice->fingerprint;
    input.parts = slice->parts;
    input.slices.push_back(slice->slice);
    input.count += slice->count;
    at = end + 1;
  }
  if (line == 0) return fault(MergeResult::unreadable, file, "is empty");
  return std::nullopt;
}

template <typename Visit>
void for_each_part(const Slice& slice, std::size_t parts, Visit visit) {
  // Slice 3/7 of 20 parts starts at k = 2 and visits 2, 9 and 16. A slice whose index is above
  // `parts` visits none.
  for (std::size_t k = slice.index - 1; k < parts; k += slice.of) visit(k);
}

}  // namespace

MergeResult merge_counts(const std::vector<std::string>& files) {
  std::vector<Input> inputs(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto failed = read_input(files[i], inputs[i])) return *failed;
    if (inputs[i].version != KELM_VERSION)
      return fault(MergeResult::foreign, files[i],
                   "a journal of kelm " + inputs[i].version + ", not of this kelm " KELM_VERSION);
    if (inputs[i].fingerprint != inputs[0].fingerprint || inputs[i].parts != inputs[0].parts)
      return fault(MergeResult::foreign, files[i],
                   "of another count than " + files[0] + " (another puzzle, split or version)");
  }
  const std::size_t parts = inputs[0].parts;
  // By part: 1 + the input that covers it and the slice of that input's, 0 where none does yet.
  std::vector<uint32_t> owner(parts, 0);
  std::vector<uint32_t> owner_slice(parts, 0);
  MergeResult result;
  // Claims part k for an input, or leaves a fault in `result` and returns false when it is taken.
  // Slices 1/2 and 1/4 both hold part 0 but differ in name, so the part is reported; 1/2 given
  // twice is reported as a slice.
  const auto cover = [&](std::size_t k, std::size_t input, std::size_t slice) {
    if (owner[k] == 0) {
      owner[k] = static_cast<uint32_t>(input + 1);
      owner_slice[k] = static_cast<uint32_t>(slice);
      return true;
    }
    const Input& first = inputs[owner[k] - 1];
    const std::string where = " (" + first.file + ", " + inputs[input].file + ")";
    const bool both_slices = !first.slices.empty() && !inputs[input].slices.empty();
    const Slice* before = both_slices ? &first.slices[owner_slice[k]] : nullptr;
    const Slice* again = both_slices ? &inputs[input].slices[slice] : nullptr;
    if (before != nullptr && before->name() == again->name())
      result = fault(MergeResult::uneven, "-merge",
                     "slice " + again->name() + " is given twice" + where);
    else
      result = fault(MergeResult::uneven, "-merge",
                     "part " + std::to_string(k) + " is counted twice" + where);
    return false;
  };
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (const PartCount& part : inputs[i].done)
      if (!cover(part.part, i, 0)) return result;
    for (std::size_t s = 0; s < inputs[i].slices.size(); ++s) {
      bool even = true;
      // The visit cannot be broken off, so `even` skips the remaining parts after a clash and
      // `result` keeps the first fault.
      for_each_part(inputs[i].slices[s], parts,
                    [&](std::size_t k) { even = even && cover(k, i, s); });
      if (!even) return result;
    }
    result.count += inputs[i].count;
  }
  std::vector<std::size_t> missing;
  for (std::size_t k = 0; k < parts; ++k)
    if (owner[k] == 0) missing.push_back(k);
  if (missing.empty()) return result;
  // Slices of one K name the missing ones; anything else names the parts.
  std::optional<std::size_t> of;
  bool one_k = true;
  for (const Input& input : inputs) {
    one_k = one_k && input.done.empty();
    for (const Slice& slice : input.slices) {
      if (!of) of = slice.of;
      one_k = one_k && slice.of == *of;
    }
  }
  std::string names;
  // With more slices than parts some slices hold nothing, and their absence would be no gap, so
  // the parts are named instead. Example: of 4 parts, 1/3 claims 0 and 3, 3/3 claims 2, and the
  // gap at part 1 gives "slice 2/3 is missing".
  if (one_k && of && *of <= parts) {
    std::vector<bool> given(*of, false);
    for (const Input& input : inputs)
      for (const Slice& slice : input.slices) given[slice.index - 1] = true;
    std::size_t count = 0;
    for (std::size_t i = 0; i < *of; ++i)
      if (!given[i]) {
        ++count;
        if (count <= 8) names += (names.empty() ? "" : ", ") + Slice{i + 1, *of}.name();
      }
    if (count > 8) names += " and " + std::to_string(count - 8) + " more";
    return fault(
        MergeResult::uneven, "-merge",
        (count == 1 ? "slice " : "slices ") + names + (count == 1 ? " is" : " are") + " missing");
  }
  for (std::size_t i = 0; i < missing.size() && i < 8; ++i)
    names += (i == 0 ? "" : ", ") + std::to_string(missing[i]);
  if (missing.size() > 8) names += " and " + std::to_string(missing.size() - 8) + " more";
  return fault(MergeResult::uneven, "-merge",
               std::to_string(missing.size()) + " of " + std::to_string(parts) +
                   " parts are missing: " + names);
}
