// The journal: its text read back, a run's journal taken up where it ended, and every file that is
// not this count's journal, or not the user's, refused.

#include "cluster/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../files/scratch_directory.h"

namespace {

const std::string HEADER =
    "kelm journal " KELM_VERSION "\nfingerprint 0123456789abcdef parts 10 slice 2/3\n";
// The same fingerprint, parts and slice as HEADER spells out. Change the two together, or files
// that begin with HEADER are refused as foreign.
const JournalHeader COUNT{"0123456789abcdef", 10, {2, 3}};

// A file that cannot be opened reads as an empty string, so an empty result alone does not prove
// that the file exists.
std::string text_of(const std::string& name) {
  std::ifstream in(name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The unnamed stream closes at the end of the statement, so the text
// is in the file before the next line opens it.
void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
}

// Only a newline makes a part line count: "part 4 1" at the end may be the start of "part 4 12",
// so one part is read and not two. The same text with its newline gives two. The count that is
// refused is 2^128, one more than 128 bits hold.
TEST(JournalText, ReadsWholeLinesAndRefusesDamage) {
  const struct {
    std::string text;
    std::size_t done;   // parts read
    const char* fault;  // or the start of the reason
  } cases[] = {
      {HEADER, 0, nullptr},
      {HEADER + "part 1 5\npart 7 0\n", 2, nullptr},
      {HEADER + "part 1 5\npart 4 1", 1, nullptr},  // a torn last line
      {HEADER + "part 1 5\npart 4 1\n", 2, nullptr},
      {"kelm journal\n", 0, "not a kelm journal"},
      {"kelm journal 1.0.0\n", 0, "not a kelm journal"},
      {"hello\n" + HEADER.substr(HEADER.find('\n') + 1), 0, "not a kelm journal"},
      {HEADER + "part 1 5\npart x 1\n", 0, "line 4: not a part and its count"},
      {HEADER + "part 1  5\n", 0, "line 3: not a part and its count"},
      {HEADER + "part 01 5\n", 0, "line 3: not a part and its count"},
      {HEADER + "part 1 18446744073709551616\n", 1, nullptr},  // 2^64: counts are 128 bits
      {HEADER + "part 1 340282366920938463463374607431768211456\n", 0,
       "line 3: not a part and its count"},
      {HEADER + "part 10 5\n", 0, "line 3: part 10 is not one of the count's"},
      {HEADER + "part 2 5\n", 0, "line 3: part 2 is not one of the count's"},
      {HEADER + "part 4 5\npart 4 5\n", 0, "line 4: part 4 comes twice"},
      {"kelm journal 1\nfingerprint 0123456789abcdef parts 0 slice 1/1\n", 0, "line 2: not"},
      {"kelm journal 1\nfingerprint 0123456789ABCDEF parts 5 slice 1/1\n", 0, "line 2: not"},
      {"kelm journal 1\nfingerprint 0123456789abcdef parts 99999999999 slice 1/1\n", 0,
       "line 2: not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_journal_text(c.text);
    if (c.fault == nullptr) {
      // The message is built only when the assertion fails, and then the variant does hold the
      // string.
      ASSERT_TRUE(std::holds_alternative<JournalText>(read)) << std::get<std::string>(read);
      EXPECT_EQ(std::get<JournalText>(read).done.size(), c.done);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read));
      EXPECT_TRUE(std::get<std::string>(read).starts_with(c.fault)) << std::get<std::string>(read);
    }
  }
}

using JournalFile = ScratchDirectory;

TEST_F(JournalFile, TakesUpItsOwnCountWhereItEnded) {
  {
    // The inner scope ends this journal before the file is read, added to and opened a second
    // time.
    Journal journal;
    // open() returns a fault, or nothing when the journal is ready for use.
    ASSERT_FALSE(journal.open("j", COUNT));
    EXPECT_TRUE(journal.done().empty());
    EXPECT_TRUE(journal.record(4, 12));
    EXPECT_TRUE(journal.sync());
  }
  EXPECT_EQ(text_of("j"), HEADER + "part 4 12\n");
  // A line torn as the machine went down is cut off before the next line comes.
  std::ofstream("j", std::ios::app) << "part 7 3";
  {
    Journal journal;
    ASSERT_FALSE(journal.open("j", COUNT));
    // The torn "part 7 3" looks complete but lacks its newline, so part 4 alone is taken as done.
    ASSERT_EQ(journal.done().size(), 1U);
    EXPECT_EQ(journal.done()[0].part, 4U);
    EXPECT_EQ(journal.done()[0].count, 12U);
    // Part 7 was not taken up, so it is recorded afresh.
    EXPECT_TRUE(journal.record(7, 3));
    EXPECT_TRUE(journal.sync());
  }
  // Had the torn text stayed, the new line would have been joined to it as "part 7 3part 7 3".
  EXPECT_EQ(text_of("j"), HEADER + "part 4 12\npart 7 3\n");
  // A header torn as it was written is begun again; so is an empty file.
  for (const std::string& start : {HEADER.substr(0, 30), std::string()}) {
    // Thirty characters cannot hold the header, whose second line alone has 48.
    write_file("k", start);
    Journal journal;
    ASSERT_FALSE(journal.open("k", COUNT));
    // The journal is still open when the file is read, so the text has to be written out first.
    EXPECT_TRUE(journal.sync());
    EXPECT_EQ(text_of("k"), HEADER);
  }
}

TEST_F(JournalFile, RefusesWhatIsNotThisCountsOwnJournal) {
  // The first line with its newline; its length is what the other_version case cuts from HEADER to
  // put another version there.
  const std::string version_line = HEADER.substr(0, HEADER.find('\n') + 1);
  const struct {
    const char* name;
    std::string text;
    JournalHeader header;
    JournalFault::Kind kind;
    std::string reason;
  } cases[] = {
      {"other_count",
       HEADER,
       {"0123456789abcdee", 10, {2, 3}},
       JournalFault::foreign,
       "a journal of another count (another puzzle, split or version)"},
      {"other_parts",
       HEADER,
       {"0123456789abcdef", 11, {2, 3}},
       JournalFault::foreign,
       "a journal of another count (another puzzle, split or version)"},
      {"other_slice",
       HEADER,
       {"0123456789abcdef", 10, {1, 3}},
       JournalFault::foreign,
       "a journal of slice 2/3, not of slice 1/3"},
      {"other_version", "kelm journal 0.1\n" + HEADER.substr(version_line.size()), COUNT,
       JournalFault::foreign, "a journal of kelm 0.1, not of this kelm " KELM_VERSION},
      {"damaged", HEADER + "part 1 1\nnonsense\npart 4 2\n", COUNT, JournalFault::damaged,
       "line 4: not a part and its count"},
      {"not_a_journal", "my notes\n", COUNT, JournalFault::damaged, "not a kelm journal"},
      {"one_line_of_notes", "my notes", COUNT, JournalFault::damaged, "not a kelm journal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name, c.text);
    Journal journal;
    // Each case reaches open() with a file of its own, so no refusal depends on an earlier one.
    const auto fault = journal.open(c.name, c.header);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, c.kind);
    EXPECT_EQ(fault->reason, c.reason);
    // A refusal must not cut or begin the file again. In the damaged case a good line follows the
    // bad one and would be lost, and "my notes" lacks a newline as a torn header does.
    EXPECT_EQ(text_of(c.name), c.text);  // left as it was
  }
}

TEST_F(JournalFile, NeverWritesThroughALinkOrIntoAnythingButAFile) {
  // An empty file opened by its own name is begun as a journal, so a header in it would show that
  // the link was followed.
  write_file("target", "");
  ASSERT_EQ(symlink("target", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  // A FIFO opened in the ordinary blocking way waits for its other end, which would hang this test
  // instead of failing it.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(mkdir("directory", 0700), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"link", "a symbolic link; a journal is never written through one"},
      {"dangling", "a symbolic link; a journal is never written through one"},
      {"fifo", "not a regular file"},
      {"directory", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    const auto fault = journal.open(c.name, COUNT);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, JournalFault::unusable);
    EXPECT_EQ(fault->reason, c.reason);
  }
  EXPECT_EQ(text_of("target"), "");
  // Opening the dangling link for creation would have made this file.
  EXPECT_FALSE(std::ifstream("nowhere"));
}

TEST_F(JournalFile, TakesUpNoOtherUsersFile) {
  // Only root may give files away. Root may also write any file, so the refusal has to come from a
  // check of the owner and not from the file's permissions.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  // The header is the right one for COUNT, which leaves the owner as the only ground for refusal.
  write_file("theirs", HEADER);
  ASSERT_EQ(chown("theirs", 12345, 12345), 0);
  Journal journal;
  const auto fault = journal.open("theirs", COUNT);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->reason, "owned by another user; only the user's own journal is taken up");
}

}  // namespace
