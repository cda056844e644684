/*
 * Replaces files by writing a new one beside the old and renaming it over the name. The calls run
 * in a fixed order: create, write to fd(), finishWriting, putInPlace; the old content stays
 * readable until the last. The early tests cover that path, the cleanup of a replacement given up
 * halfway and the wording of failures. The later ones add AbandonedNameSweep and file locks, to
 * show that leftovers of ended processes go while files still held stay. Most results are checked
 * by listing the temporary folder.
 */
#include "platform/base/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/base/abandoned_names.h"
#include "support/archive_test_support.h"
#include "support/lock_holder.h"

namespace korvane {
namespace {

// Gives 0 once a single write call has taken the whole text.
int writeText(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
             ? 0
             : errno;
}

TEST(ReplacementFileTest, TheOldFileStandsUntilTheNewOneIsPutInPlace) {
  TempDirectory folder;
  std::string path = folder.file("LIST");
  writeFile(path, "old");
  // Both passes use the same path, so the second starts from what the first left: "old" becomes
  // "new", then "new" becomes "durable".
  for (bool durable : {false, true}) {
    ReplacementFile replacement(path, nullptr);
    ASSERT_TRUE(replacement.create({"w", "LIST"}).ok());
    EXPECT_EQ(0, writeText(replacement.fd(), durable ? "durable" : "new"));
    EXPECT_TRUE(replacement.finishWriting(durable, {"w", "LIST"}).ok());
    EXPECT_EQ(durable ? "new" : "old", readFile(path));
    // Both files stand side by side here, and newPath() names the one not yet in place.
    EXPECT_EQ(std::filesystem::path(replacement.newPath()).filename().string() + " LIST",
              contentsOf(folder.path()));
    EXPECT_TRUE(replacement.putInPlace(durable, {"w", "LIST"}).ok());
    EXPECT_EQ(durable ? "durable" : "new", readFile(path));
    EXPECT_EQ("LIST", contentsOf(folder.path()));
  }
}

TEST(ReplacementFileTest, OneNotPutInPlaceLeavesNothingBehind) {
  TempDirectory folder;
  writeFile(folder.file("LIST"), "old");
  {
    // The scope ends without finishWriting or putInPlace, so the destructor has to remove the new
    // file.
    ReplacementFile replacement(folder.file("LIST"), nullptr);
    ASSERT_TRUE(replacement.create({"w", "LIST"}).ok());
    EXPECT_EQ(0, writeText(replacement.fd(), "lost"));
  }
  // A directory where the file belongs cannot be replaced by a file.
  folder.folder("SUB");
  int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  {
    // This constructor takes an open directory and a name in it. The scope ends before dir is
    // closed, so the descriptor is still open when the destructor cleans up.
    ReplacementFile replacement(dir, "SUB", nullptr);
    ASSERT_TRUE(replacement.create({"w", "LIST"}).ok());
    EXPECT_TRUE(replacement.finishWriting(false, {"w", "LIST"}).ok());
    EXPECT_FALSE(replacement.putInPlace(false, {"w", "LIST"}).ok());
  }
  ::close(dir);
  EXPECT_EQ("old", readFile(folder.file("LIST")));
  // SUB is still a folder and neither new file is left, though one was dropped while being written
  // and the other after a failed rename.
  EXPECT_EQ("LIST SUB/", contentsOf(folder.path()));
  EXPECT_EQ(ENOENT, ReplacementFile(folder.file("NOSUCH/LIST"), nullptr)
                        .create({"creating", "LIST"})
                        .systemError());
}

// Each step that fails says so in its caller's words, with the system's reason.
TEST(ReplacementFileTest, AFailedStepIsWordedByItsCaller) {
  TempDirectory folder;
  Status created = ReplacementFile(folder.file("NOSUCH/LIST"), nullptr)
                       .create({"creating a copy beside", "C:\\NOSUCH\\LIST"});
  // The message is the caller's action, the caller's name for the file, a colon and the system's
  // text. The name is the DOS path passed in, not the host path that was tried.
  EXPECT_EQ(created.message(), std::string("creating a copy beside C:\\NOSUCH\\LIST: ") +
                                   std::strerror(ENOENT));
  folder.folder("SUB");
  ReplacementFile replacement(folder.file("SUB"), nullptr);
  // Creating succeeds although SUB is a folder, because the new file gets its own name beside it.
  // Only the rename in putInPlace meets the folder, and fails with EISDIR.
  ASSERT_TRUE(replacement.create({"creating", "SUB"}).ok());
  ASSERT_TRUE(replacement.finishWriting(true, {"writing", "SUB"}).ok());
  Status placed = replacement.putInPlace(true, {"replacing", "C:\\SUB"});
  EXPECT_EQ(placed.systemError(), EISDIR);
  EXPECT_EQ(placed.message(), std::string("replacing C:\\SUB: ") + std::strerror(EISDIR));
}

// What a killed process left beside a file is removed by the next replacement in that
// directory: a file of the program's own name whose lock nobody holds. What a live
// process holds there, whatever process id its name shows, and every other name stay.
TEST(ReplacementFileTest, FilesThatAnEndedProcessLeftAreRemoved) {
  TempDirectory folder;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running the exit handlers and stream flushes inherited from the
  // test program.
  if (child == 0) ::_exit(0);
  // Once reaped, the child's id no longer names a process, so the files below look like those of
  // an ended run.
  ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
  std::string dead = std::to_string(child);
  // This name and the next carry the same process id and the same form; only the lock taken below
  // tells them apart.
  const std::string left = ".korvane-" + dead + "-0123456789abcdef";
  const std::string live = ".korvane-" + dead + "-fedcba9876543210";
  for (const std::string& name :
       {left, live, ".korvane-" + dead + "-1", ".korvane-copy-" + dead + "-0",
        std::string(".korvane-2024-notes"), std::string(".korvane-notes"),
        "korvane-" + dead + "-1"}) {
    folder.write(name, "x");
  }
  // The lock must be held before the replacement starts, or the sweep would find this file
  // unlocked and remove it too.
  LockHolder holder(folder.file(live));
  ASSERT_TRUE(holder.holding());
  folder.write("LIST", "old");
  AbandonedNameSweep sweep;
  ReplacementFile replacement(folder.file("LIST"), &sweep);
  ASSERT_TRUE(replacement.create({"w", "LIST"}).ok());
  const std::string made = std::filesystem::path(replacement.newPath()).filename();
  EXPECT_TRUE(isOwnName(made, kReplacementPrefix)) << made;
  ASSERT_TRUE(replacement.finishWriting(false, {"w", "LIST"}).ok());
  ASSERT_TRUE(replacement.putInPlace(false, {"w", "LIST"}).ok());
  // Everything written above except the abandoned file, plus LIST. The new file is missing under
  // its own name because the rename turned it into LIST. The set sorts the names into the order
  // the folder listing is compared in.
  std::set<std::string> kept = {".korvane-" + dead + "-1",
                                ".korvane-copy-" + dead + "-0",
                                live,
                                ".korvane-2024-notes",
                                ".korvane-notes",
                                "LIST",
                                "korvane-" + dead + "-1"};
  std::string expected;
  for (const std::string& name : kept) expected += (expected.empty() ? "" : " ") + name;
  EXPECT_EQ(expected, contentsOf(folder.path()));
}

// The new file of a replacement under way is held from its creation to the rename,
// its writing closed or not: another run's sweep leaves it.
TEST(ReplacementFileTest, ANewFileUnderWayIsLeftByAnotherRunsSweep) {
  TempDirectory folder;
  folder.write("LIST", "old");
  ReplacementFile replacement(folder.file("LIST"), nullptr);
  ASSERT_TRUE(replacement.create({"w", "LIST"}).ok());
  // Copied before putInPlace, while the new file still has this name.
  const std::string made = replacement.newPath();
  int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  AbandonedNameSweep().removeReplacementFiles(fd);
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_EQ(0, writeText(replacement.fd(), "new"));
  ASSERT_TRUE(replacement.finishWriting(false, {"w", "LIST"}).ok());
  // A second sweep object is needed, because one sweep looks at a directory only once and a
  // repeated call would prove nothing. This time the file's writing is finished, yet it must still
  // be held.
  AbandonedNameSweep().removeReplacementFiles(fd);
  EXPECT_TRUE(std::filesystem::exists(made));
  ::close(fd);
  // The rename can only succeed if both sweeps left the new file where it was.
  ASSERT_TRUE(replacement.putInPlace(false, {"w", "LIST"}).ok());
  EXPECT_EQ("new", readFile(folder.file("LIST")));
  EXPECT_EQ("LIST", contentsOf(folder.path()));
}

}  // namespace
}  // namespace korvane
