// Slices and journals of separate runs added up, and every merge that would miss a part or count
// one twice refused, saying which.

#include "cluster/merge.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../files/scratch_directory.h"
#include "cluster/count_text.h"
#include "cluster/slice.h"

namespace {

// Slices are numbered from 1, so index 0 is free to mark a text that must be refused. Leading
// zeros, signs, blanks and trailing characters are refused along with numbers out of range.
TEST(Slice, ReadsIOfK) {
  const struct {
    const char* text;
    std::size_t index, of;  // 0 for none
  } cases[] = {{"1/1", 1, 1},  {"3/7", 3, 7},  {"28/28", 28, 28}, {"0/7", 0, 0},  {"8/7", 0, 0},
               {"1/0", 0, 0},  {"/7", 0, 0},   {"1/", 0, 0},      {"01/7", 0, 0}, {"1/7x", 0, 0},
               {"-1/7", 0, 0}, {"1 /7", 0, 0}, {"17", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto slice = parse_slice(c.text);
    ASSERT_EQ(slice.has_value(), c.index != 0);
    if (slice) {
      EXPECT_EQ(slice->name(), std::to_string(c.index) + "/" + std::to_string(c.of));
    }
  }
  // The count is 2^128 - 1, the largest that 128 bits hold.
  const SliceCount line{
      {3, 7}, "0123456789abcdef", 10, *parse_count("340282366920938463463374607431768211455")};
  EXPECT_EQ(slice_line(line),
            "slice 3/7 fingerprint 0123456789abcdef parts 10 count "
            "340282366920938463463374607431768211455");
  const auto back = parse_slice_line(slice_line(line));
  ASSERT_TRUE(back);
  // Comparing the lines written again covers slice, fingerprint, parts and count at once.
  EXPECT_EQ(slice_line(*back), slice_line(line));
  // One more than the largest count is refused, not wrapped round to 0.
  EXPECT_FALSE(parse_count("340282366920938463463374607431768211456"));
}

using Merge = ScratchDirectory;

const std::string FINGERPRINT = "0123456789abcdef";

// The slice line of slice i/K of a count of 10 parts, counted as i.
std::string slice_of(std::size_t i, std::size_t k, const std::string& fingerprint = FINGERPRINT) {
  // Distinct counts let a sum show which slices went into it: 1 + 2 + 3 = 6 for all of K = 3.
  return slice_line({{i, k}, fingerprint, 10, *parse_count(std::to_string(i))}) + "\n";
}

void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
}

// Every slice or part must be covered exactly once, whatever the order of the files and whether a
// slice line or a journal brings it.
TEST_F(Merge, AddsSlicesAndJournalsThatCoverEveryPartOnce) {
  write_file("a", slice_of(1, 3) + slice_of(3, 3));
  write_file("b", slice_of(2, 3));
  // A journal of the whole count, slice 1/1, that ended after three parts. Parts 1, 4 and 7 are
  // just those of slice 2/3, so with slices 1/3 and 3/3 the sum is 1 + 3 + 300 = 304. With b,
  // which holds slice 2/3, part 1 is the first to be counted twice.
  write_file("j", "kelm journal " KELM_VERSION "\nfingerprint " + FINGERPRINT +
                      " parts 10 slice 1/1\npart 1 100\npart 4 100\npart 7 100\n");
  // The same text as a under another name, so that the reason can name both files.
  write_file("c", slice_of(1, 3) + slice_of(3, 3));
  const struct {
    std::vector<std::string> files;
    MergeResult::Kind kind;
    std::string what_or_count;
    std::string reason;
  } cases[] = {
      {{"a", "b"}, MergeResult::merged, "6", ""},
      {{"b", "a"}, MergeResult::merged, "6", ""},
      {{"a", "j"}, MergeResult::merged, "304", ""},  // j holds 2/3's parts
      {{"a"}, MergeResult::uneven, "-merge", "slice 2/3 is missing"},
      {{"b"}, MergeResult::uneven, "-merge", "slices 1/3, 3/3 are missing"},
      {{"j"}, MergeResult::uneven, "-merge", "7 of 10 parts are missing: 0, 2, 3, 5, 6, 8, 9"},
      {{"a", "b", "c"}, MergeResult::uneven, "-merge", "slice 1/3 is given twice (a, c)"},
      {{"a", "b", "j"}, MergeResult::uneven, "-merge", "part 1 is counted twice (b, j)"},
      {{"missing"}, MergeResult::unreadable, "missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.size());
    const MergeResult merged = merge_counts(c.files);
    EXPECT_EQ(merged.kind, c.kind);
    if (c.kind == MergeResult::merged) {
      EXPECT_EQ(count_text(merged.count), c.what_or_count);
    } else {
      // A fault of the files taken together is put down to "-merge"; a file that cannot be read is
      // named itself.
      EXPECT_EQ(merged.what, c.what_or_count);
      EXPECT_EQ(merged.reason, c.reason);
    }
  }
}

// File a comes first in each merge and sets the count that the second file is held against, so the
// fault is always the second file's.
TEST_F(Merge, RefusesFilesOfAnotherCountOrNoneAtAll) {
  write_file("a", slice_of(1, 2));
  write_file("other", slice_of(2, 2, "0123456789abcdee"));
  // Two fingerprints within one file make its second line unreadable, whereas a whole file of
  // another count is foreign.
  write_file("mixed", slice_of(2, 2) + slice_of(1, 2, "0123456789abcdee"));
  write_file("empty", "");
  // Begins as a slice line does, but has no fingerprint, parts or count after the slice.
  write_file("notes", "slice 2/2 of my work\n");
  // The fingerprint and parts agree with a, so the version alone makes it foreign.
  write_file("old", "kelm journal 0.1\nfingerprint " + FINGERPRINT + " parts 10 slice 2/2\n");
  const std::string other_count = "of another count than a (another puzzle, split or version)";
  const std::string line_1 = "line 1: not a slice line of kelm -part";
  const std::string line_2 = "line 2: not a slice line of kelm -part";
  const std::string empty = "is empty";
  const std::string old_version = "a journal of kelm 0.1, not of this kelm " KELM_VERSION;
  const struct {
    const char* file;
    MergeResult::Kind kind;
    // Refers to the strings above, which outlive the table.
    const std::string& reason;
  } cases[] = {
      {"other", MergeResult::foreign, other_count}, {"mixed", MergeResult::unreadable, line_2},
      {"empty", MergeResult::unreadable, empty},    {"notes", MergeResult::unreadable, line_1},
      {"old", MergeResult::foreign, old_version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const MergeResult merged = merge_counts({"a", c.file});
    EXPECT_EQ(merged.kind, c.kind);
    EXPECT_EQ(merged.what, c.file);
    EXPECT_EQ(merged.reason, c.reason);
  }
}

}  // namespace
