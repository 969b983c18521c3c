#include "files/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

using AtomicFile = ScratchDirectory;

// Whatever stands at the name beforehand, the name then holds the new text as a file of its own,
// and nothing it led to was touched.
TEST_F(AtomicFile, ReplacesWhatIsAtTheNameWithoutFollowingIt) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::function<void()> check;
  };
  const fs::path outside = directory / "outside";
  const Case cases[] = {
      {"nothing", [] {}, [] {}},
      {"a longer file", [] { std::ofstream("name") << std::string(100000, 'x'); }, [] {}},
      {"a symbolic link to a file",
       [&] {
         std::ofstream(outside) << "mine";
         fs::create_symlink(outside, "name");
       },
       [&] { EXPECT_EQ(read(outside), "mine"); }},
      {"a dangling symbolic link", [&] { fs::create_symlink(outside, "name"); },
       [&] { EXPECT_FALSE(fs::exists(outside)); }},
      {"a symbolic link to /dev/full", [] { fs::create_symlink("/dev/full", "name"); }, [] {}},
      {"a hard link",
       [&] {
         std::ofstream(outside) << "mine";
         fs::create_hard_link(outside, "name");
       },
       [&] { EXPECT_EQ(read(outside), "mine"); }},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("name", 0600), 0); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    const FileWrite result = write_file_atomically("name", "new text\n");
    EXPECT_TRUE(result.ok()) << static_cast<int>(result.failed_step) << " " << result.error;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("name")));
    EXPECT_EQ(fs::hard_link_count("name"), 1u);
    EXPECT_EQ(read("name"), "new text\n");
    c.check();
    fs::remove("name");
    fs::remove(outside);
    EXPECT_TRUE(entries().empty());
  }
}

// Whether this directory's file system takes unnamed files (O_TMPFILE), which a file whose name
// is free is written as.
bool unnamed_files_here() {
  const int descriptor = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  close(descriptor);
  return true;
}

// Writers hold their files side by side, until each puts its own in place or lets it go; nothing
// shows under a name before then. A file whose name is free is held without a name, where the
// file system takes unnamed files; one whose name is taken, under a temporary name.
TEST_F(AtomicFile, HoldsEachWritersFileUntilItIsPutInPlace) {
  for (const bool names_taken : {false, true}) {
    SCOPED_TRACE(names_taken ? "names taken" : "names free");
    if (names_taken)
      for (const char* name : {"first", "second", "dropped"}) std::ofstream(name) << "old\n";
    const std::vector<std::string> before = entries();
    const auto temporaries = [this] {
      const std::vector<std::string> names = entries();
      return static_cast<std::size_t>(std::count_if(
          names.begin(), names.end(), [](const auto& name) { return name[0] == '.'; }));
    };
    {
      TemporaryFile first(0);
      TemporaryFile second(FILE_WRITERS - 1);
      TemporaryFile dropped(1);
      ASSERT_TRUE(first.write("first", "one\n").ok());
      ASSERT_TRUE(second.write("second", "two\n").ok());
      ASSERT_TRUE(dropped.write("dropped", "three\n").ok());
      const std::size_t per_file = names_taken || !unnamed_files_here() ? 1 : 0;
      EXPECT_EQ(temporaries(), 3 * per_file);
      EXPECT_EQ(entries().size() - temporaries(), before.size());  // no new name shows

      EXPECT_TRUE(second.put_in_place().ok());
      EXPECT_EQ(read("second"), "two\n");
      EXPECT_EQ(read("first"), names_taken ? "old\n" : "");
      dropped.remove();
      EXPECT_EQ(temporaries(), per_file);
      // `first` goes out of scope still held: its file goes with it.
    }
    EXPECT_EQ(read("second"), "two\n");
    EXPECT_EQ(read("dropped"), names_taken ? "old\n" : "");
    const std::vector<std::string> left =
        names_taken ? std::vector<std::string>{"dropped", "first", "second"}
                    : std::vector<std::string>{"second"};
    EXPECT_EQ(entries(), left);

    TemporaryFile again(0);  // a writer number is free again once its file is gone
    ASSERT_TRUE(again.write("first", "four\n").ok());
    EXPECT_TRUE(again.put_in_place().ok());
    EXPECT_EQ(read("first"), "four\n");
    for (const std::string& name : entries()) fs::remove(name);
  }
}

// A name that something takes while the file is being written is replaced all the same, in one
// step, as if it had been there before: never followed, a directory or a protected file kept.
TEST_F(AtomicFile, ReplacesWhatCameToTheNameWhileTheFileWasWritten) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool replaced;
    int error;
  };
  const fs::path outside = directory / "outside";
  const Case cases[] = {
      {"a file", [] { std::ofstream("name") << "old"; }, true, 0},
      {"a symbolic link to a file",
       [&] {
         std::ofstream(outside) << "mine";
         fs::create_symlink(outside, "name");
       },
       true, 0},
      {"a dangling symbolic link", [&] { fs::create_symlink(outside, "name"); }, true, 0},
      {"a directory", [] { fs::create_directory("name"); }, false, EISDIR},
      {"a file this user may not write",
       [] {
         std::ofstream("name") << "kept";
         fs::permissions("name", fs::perms::owner_read);
       },
       false, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error == EACCES && geteuid() == 0) continue;  // root may write every file
    TemporaryFile file(0);
    ASSERT_TRUE(file.write("name", "new text\n").ok());
    c.plant();
    const FileWrite result = file.put_in_place();
    if (c.replaced) {
      EXPECT_TRUE(result.ok()) << static_cast<int>(result.failed_step) << " " << result.error;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("name")));
      EXPECT_EQ(read("name"), "new text\n");
    } else {
      EXPECT_EQ(result.failed_step, FileStep::rename);
      EXPECT_EQ(result.error, c.error);
    }
    if (fs::exists(outside)) {
      EXPECT_EQ(read(outside), "mine");
    }
    fs::remove_all("name");
    fs::remove(outside);
    EXPECT_TRUE(entries().empty());
  }
}

TEST_F(AtomicFile, GivesTheModeOfAnOutputStream) {
  const mode_t previous_mask = umask(027);
  const FileWrite result = write_file_atomically("name", "text");
  umask(previous_mask);
  ASSERT_TRUE(result.ok());
  struct stat status {};
  ASSERT_EQ(stat("name", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Each failure leaves the name as it was and no temporary file; only a failure of the directory
// itself repeats for the next file.
TEST_F(AtomicFile, FailsWithoutLeavingATemporaryFile) {
  fs::create_directory("name");
  const FileWrite in_the_way = write_file_atomically("name", "text");
  EXPECT_EQ(in_the_way.failed_step, FileStep::rename);
  EXPECT_EQ(in_the_way.error, EISDIR);
  EXPECT_FALSE(failure_repeats(in_the_way));
  EXPECT_EQ(entries(), std::vector<std::string>{"name"});
  fs::remove("name");

  // A file size limit (ulimit -f) below the text, its signal ignored: for a name taken and for
  // a name free.
  std::ofstream("name") << "before";
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous_limit{};
  getrlimit(RLIMIT_FSIZE, &previous_limit);
  rlimit small = previous_limit;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const FileWrite too_large = write_file_atomically("name", std::string(5000, 'x'));
  const FileWrite too_large_new = write_file_atomically("new", std::string(5000, 'x'));
  setrlimit(RLIMIT_FSIZE, &previous_limit);
  std::signal(SIGXFSZ, previous_handler);
  for (const FileWrite& result : {too_large, too_large_new}) {
    EXPECT_EQ(result.failed_step, FileStep::write);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_TRUE(failure_repeats(result));
  }
  EXPECT_EQ(read("name"), "before");
  EXPECT_EQ(entries(), std::vector<std::string>{"name"});

  if (geteuid() != 0) {  // root writes into a read-only directory all the same
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    const FileWrite read_only = write_file_atomically("other", "text");
    fs::permissions(directory, fs::perms::owner_all);
    EXPECT_EQ(read_only.failed_step, FileStep::create);
    EXPECT_EQ(read_only.error, EACCES);
    EXPECT_TRUE(failure_repeats(read_only));
  }

  fs::remove_all(directory);  // the current directory is gone
  const FileWrite gone = write_file_atomically("name", "text");
  EXPECT_EQ(gone.failed_step, FileStep::create);
  EXPECT_EQ(gone.error, ENOENT);
  EXPECT_TRUE(failure_repeats(gone));
}

// A file written before its directory was made read-only, or removed, fails as the directory:
// every later file would fail alike.
TEST_F(AtomicFile, FailsAsTheDirectoryWhenItChangedAfterTheWrite) {
  if (geteuid() != 0) {  // root links into a read-only directory all the same
    TemporaryFile file(0);
    ASSERT_TRUE(file.write("name", "text").ok());
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    const FileWrite read_only = file.put_in_place();
    fs::permissions(directory, fs::perms::owner_all);
    EXPECT_EQ(read_only.failed_step, FileStep::directory);
    EXPECT_EQ(read_only.error, EACCES);
    EXPECT_TRUE(failure_repeats(read_only));
  }
  TemporaryFile file(0);
  ASSERT_TRUE(file.write("name", "text").ok());
  fs::remove_all(directory);
  const FileWrite gone = file.put_in_place();
  EXPECT_EQ(gone.failed_step, FileStep::directory);
  EXPECT_EQ(gone.error, ENOENT);
  EXPECT_TRUE(failure_repeats(gone));
}

// A name that another user took, or this user protected, fails that one file.
TEST_F(AtomicFile, KeepsAFileThisUserMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  std::ofstream("name") << "kept";
  fs::permissions("name", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const FileWrite result = write_file_atomically("name", "new text\n");
  EXPECT_EQ(result.failed_step, FileStep::rename);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_FALSE(failure_repeats(result));
  EXPECT_EQ(read("name"), "kept");
  EXPECT_EQ(entries().size(), 1u);
}

TEST(FailureRepeats, OnlyTakenNamesAndRenameFailuresMayBeTiedToTheName) {
  const struct {
    FileStep step;
    int error;
    bool repeats;
  } cases[] = {
      {FileStep::none, 0, false},           {FileStep::create, EACCES, true},
      {FileStep::create, ENOENT, true},     {FileStep::create, EEXIST, false},
      {FileStep::write, ENOSPC, true},      {FileStep::write, EDQUOT, true},
      {FileStep::write, EIO, true},         {FileStep::rename, EISDIR, false},
      {FileStep::rename, ENOTEMPTY, false}, {FileStep::rename, EPERM, false},
      {FileStep::rename, EBUSY, false},     {FileStep::rename, EACCES, false},
      {FileStep::rename, ENOSPC, true},     {FileStep::rename, EROFS, true},
      {FileStep::rename, EIO, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.step) << " " << c.error);
    EXPECT_EQ(failure_repeats({c.step, c.error}), c.repeats);
  }
}

}  // namespace
