/*
 * Checks a process-wide table of directories that are to be removed with everything in them. A
 * directory is noted by path and open descriptor and gets a slot; forgetting the slot spares the
 * directory, and removeToolDirectories() deletes what is still noted. The last test calls the
 * removal routine directly to check its depth limit.
 */
#include "platform/base/tool_directories.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"

namespace korvane {
namespace {

class ToolDirectoriesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The table outlives the fixture, so slots left taken would reduce the room that the next test
    // counts on.
    for (int slot : slots_) forgetToolDirectory(slot);
  }
  // A directory under the test's folder holding a file, a closed folder with a file
  // deep inside and a link out, noted; -1 when it could not be noted.
  int makeNoted(const std::string& name) {
    std::string path = folder_.folder(name);
    std::filesystem::create_directories(path + "/a/b/c");
    writeFile(path + "/a/b/c/f", "x");
    writeFile(path + "/top", "x");
    std::filesystem::create_symlink(outside_.path(), path + "/a/link");
    ::chmod((path + "/a/b").c_str(), 0);
    // The descriptor stays open in fds_ until the fixture is destroyed, because the slot was noted
    // with it and removal happens later.
    fds_.emplace_back(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int slot = noteToolDirectory(path, fds_.back().get());
    if (slot >= 0) slots_.push_back(slot);
    return slot;
  }

  TempDirectory folder_;
  TempDirectory outside_;
  std::vector<UniqueFd> fds_;
  std::vector<int> slots_;
};

TEST_F(ToolDirectoriesTest, RemovesWhatIsNotedAndNotForgotten) {
  writeFile(outside_.file("keep"), "kept");
  int first = makeNoted("first");
  int second = makeNoted("second");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Two directories noted at the same time must not share a slot, or forgetting one would drop the
  // other.
  EXPECT_NE(first, second);
  forgetToolDirectory(second);
  removeToolDirectories();
  ::chmod(folder_.file("second/a/b").c_str(), 0700);  // to look inside
  EXPECT_EQ(
      "second/ second/a/ second/a/b/ second/a/b/c/ second/a/b/c/f second/a/link@ "
      "second/top",
      contentsOf(folder_.path()));
  // The link in "first" points here; removal must delete the link itself and not follow it.
  EXPECT_EQ("keep", contentsOf(outside_.path()));
  EXPECT_EQ("kept", readFile(outside_.file("keep")));
}

TEST_F(ToolDirectoriesTest, ADirectoryThatDoesNotFitIsNotNoted) {
  for (int i = 0; i < kMaxToolDirectories; ++i) {
    ASSERT_GE(makeNoted("d" + std::to_string(i)), 0) << i;
  }
  EXPECT_EQ(-1, makeNoted("one-too-many"));
  forgetToolDirectory(slots_.back());
  // The slot is free now and may be given to the next directory, so TearDown() must not forget it
  // under its old entry as well.
  slots_.pop_back();
  EXPECT_GE(makeNoted("in-a-freed-slot"), 0);
  EXPECT_EQ(-1, noteToolDirectory(std::string(PATH_MAX, 'x'), fds_.front().get()));
  removeToolDirectories();
  // What was forgotten and what was never noted stay.
  std::string forgotten = "d" + std::to_string(kMaxToolDirectories - 1);
  for (const std::string& name : {forgotten, std::string("one-too-many")}) {
    EXPECT_TRUE(std::filesystem::exists(folder_.file(name) + "/top")) << name;
    ::chmod(folder_.file(name + "/a/b").c_str(), 0700);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.file("d0")));
  EXPECT_FALSE(std::filesystem::exists(folder_.file("in-a-freed-slot")));
}

TEST(RemoveDirectoryContentsTest, AFolderDeeperThanTheLimitStays) {
  TempDirectory folder;
  std::string path = folder.path();
  // Counting from 0 to kMaxRemovalDepth + 1 makes kMaxRemovalDepth + 2 nested folders, so the
  // innermost lies beyond the limit.
  for (int i = 0; i <= kMaxRemovalDepth + 1; ++i) {
    path += "/d";
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0700)) << i;
  }
  writeFile(folder.file("top"), "x");
  UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  removeDirectoryContents(fd.get());
  // The top file went; the folders below the limit could not.
  EXPECT_FALSE(std::filesystem::exists(folder.file("top")));
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace korvane
