#include "platform/base/abandoned_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/archive_test_support.h"
#include "support/lock_holder.h"

namespace korvane {
namespace {

// The id of a process that has ended and been reaped.
pid_t endedProcessId() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

const std::string kRandom = "0123456789abcdef";

TEST(AbandonedNamesTest, OnlyTheProgramsOwnFormIsItsName) {
  const struct {
    std::string name;
    bool own;
  } cases[] = {
      {".korvane-12-" + kRandom, true},
      {".korvane-4194304-" + kRandom, true},  // the maker's id means nothing here
      {".korvane-2024-notes", false},
      {".korvane-2024-backup", false},
      {".korvane-12-0123456789ABCDEF", false},  // the program writes lower case
      {".korvane-12-" + kRandom.substr(1), false},
      {".korvane-12-" + kRandom + "0", false},
      {".korvane-12-" + kRandom + ".bak", false},
      {".korvane--" + kRandom, false},
      {".korvane-x12-" + kRandom, false},
      {".korvane-12345678901-" + kRandom, false},  // more digits than a process id has
      {".korvane-lock-DIR20", false},              // the run lock's files
      {".korvane-lock-2024", false},
      {".korvane-copy-12-3", false},  // an earlier version's: nothing tells if it lives
      {".korvane-12-3", false},
      {"korvane-12-" + kRandom, false},  // the other prefix
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOwnName(c.name, kReplacementPrefix), c.own) << c.name;
  }
  EXPECT_TRUE(isOwnName("korvane-12-" + kRandom, kToolDirectoryPrefix));
  EXPECT_FALSE(isOwnName("korvane-2024-x", kToolDirectoryPrefix));
  EXPECT_FALSE(isOwnName("korvane-12-a1B2c3", kToolDirectoryPrefix));  // mkdtemp's
}

TEST(AbandonedNamesTest, FreshNamesAreOwnAndDiffer) {
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    std::string name = freshOwnName(kToolDirectoryPrefix);
    EXPECT_TRUE(isOwnName(name, kToolDirectoryPrefix)) << name;
    EXPECT_EQ(name.rfind("korvane-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 100u);
}

int openDirectory(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Root may give a file away; another user cannot, so that case is left out there.
bool giveToAnotherUser(const std::string& path) {
  return ::geteuid() == 0 && ::lchown(path.c_str(), 65534, 65534) == 0;
}

// A sweep beside a replaced file removes a file of the program's own name only when no
// process holds its lock and it belongs to the sweeping user; names of another form,
// links, folders and the files of a live run, whatever its process id, stay.
TEST(AbandonedNameSweepTest, ReplacementFilesGoOnlyWhenAbandonedAndOurs) {
  TempDirectory folder;
  TempDirectory outside;
  writeFile(outside.file("precious"), "kept");
  const std::string ended = std::to_string(endedProcessId());
  const std::string abandoned = ".korvane-" + ended + "-" + kRandom;
  const std::string live = ".korvane-" + ended + "-fedcba9876543210";
  const std::string link = ".korvane-" + ended + "-00000000000000aa";
  const std::string folderName = ".korvane-" + ended + "-00000000000000bb";
  const std::string foreign = ".korvane-" + ended + "-00000000000000cc";
  for (const std::string& name :
       {abandoned, live, foreign, std::string(".korvane-2024-notes"),
        ".korvane-" + ended + "-1", std::string(".korvane-lock-DIR20"),
        std::string("LIST")}) {
    writeFile(folder.file(name), "x");
  }
  std::filesystem::create_symlink(outside.file("precious"), folder.file(link));
  std::filesystem::create_directory(folder.file(folderName));
  writeFile(folder.file(folderName + "/inside"), "x");
  bool foreignCase = giveToAnotherUser(folder.file(foreign));
  if (!foreignCase) std::filesystem::remove(folder.file(foreign));
  LockHolder holder(folder.file(live));
  ASSERT_TRUE(holder.holding());

  AbandonedNameSweep sweep;
  int fd = openDirectory(folder.path());
  ASSERT_GE(fd, 0);
  sweep.removeReplacementFiles(fd);
  ::close(fd);

  std::set<std::string> kept = {link + "@",
                                folderName + "/",
                                folderName + "/inside",
                                ".korvane-" + ended + "-1",
                                live,
                                ".korvane-2024-notes",
                                ".korvane-lock-DIR20",
                                "LIST"};
  if (foreignCase) kept.insert(foreign);
  std::string expected;
  for (const std::string& name : kept) expected += (expected.empty() ? "" : " ") + name;
  EXPECT_EQ(contentsOf(folder.path()), expected);
  EXPECT_EQ(readFile(outside.file("precious")), "kept");
}

// Under $TMPDIR a folder of the program's own name goes, with all in it, only when it
// holds the marker, no process holds the marker's lock, and folder and marker belong
// to the sweeping user; a folder without the marker is never entered.
TEST(AbandonedNameSweepTest, ToolDirectoriesGoOnlyWhenAbandonedAndOurs) {
  TempDirectory root;
  TempDirectory outside;
  writeFile(outside.file("keep"), "kept");
  const std::string ended = std::to_string(endedProcessId());
  auto own = [&](const std::string& random) { return "korvane-" + ended + "-" + random; };
  struct Case {
    std::string name;
    bool marker;
    bool held;
    bool foreignFolder;
    bool foreignMarker;
    bool removed;
  };
  std::vector<Case> cases = {
      {own("000000000000000a"), true, false, false, false, true},
      {own("000000000000000b"), true, true, false, false, false},    // a live run's
      {own("000000000000000c"), false, false, false, false, false},  // no marker
      {own("000000000000000d"), true, false, true, false, false},
      {own("000000000000000e"), true, false, false, true, false},
      {"korvane-2024-x", true, false, false, false, false},  // a user's, marker or not
      {"korvane-" + ended + "-a1b2c3", true, false, false, false, false},
  };
  if (::geteuid() != 0) {
    std::erase_if(cases,
                  [](const Case& c) { return c.foreignFolder || c.foreignMarker; });
  }
  std::vector<std::unique_ptr<LockHolder>> holders;
  for (const Case& c : cases) {
    std::filesystem::create_directories(root.file(c.name + "/sub"));
    writeFile(root.file(c.name + "/sub/keep"), "x");
    if (c.marker) writeFile(root.file(c.name + "/.korvane-live"), "");
    if (c.held) {
      holders.push_back(
          std::make_unique<LockHolder>(root.file(c.name + "/.korvane-live")));
      ASSERT_TRUE(holders.back()->holding());
    }
    if (c.foreignMarker) {
      ASSERT_TRUE(giveToAnotherUser(root.file(c.name + "/.korvane-live")));
    }
    if (c.foreignFolder) {
      ASSERT_TRUE(giveToAnotherUser(root.file(c.name)));
    }
  }
  // A link of the own form to a folder with a marker, and a marker that is a link.
  std::filesystem::create_directories(outside.file("target"));
  writeFile(outside.file("target/.korvane-live"), "");
  std::filesystem::create_directory_symlink(outside.file("target"),
                                            root.file(own("00000000000000f0")));
  std::filesystem::create_directory(root.file(own("00000000000000f1")));
  std::filesystem::create_symlink(outside.file("keep"),
                                  root.file(own("00000000000000f1") + "/.korvane-live"));

  AbandonedNameSweep sweep;
  int fd = openDirectory(root.path());
  ASSERT_GE(fd, 0);
  sweep.removeToolDirectories(fd);
  ::close(fd);

  for (const Case& c : cases) {
    EXPECT_EQ(!std::filesystem::exists(root.file(c.name)), c.removed) << c.name;
    if (!c.removed) {
      EXPECT_EQ(readFile(root.file(c.name + "/sub/keep")), "x") << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(root.file(own("00000000000000f0"))));
  EXPECT_TRUE(std::filesystem::exists(outside.file("target/.korvane-live")));
  EXPECT_TRUE(
      std::filesystem::is_symlink(root.file(own("00000000000000f1") + "/.korvane-live")));
  EXPECT_EQ(readFile(outside.file("keep")), "kept");
}

// One sweep looks at a directory once: what appears there later stays until the next
// run's sweep.
TEST(AbandonedNameSweepTest, EachDirectoryIsLookedAtOnce) {
  TempDirectory folder;
  const std::string first = ".korvane-1-" + kRandom;
  const std::string later = ".korvane-2-" + kRandom;
  writeFile(folder.file(first), "");
  int fd = openDirectory(folder.path());
  ASSERT_GE(fd, 0);
  AbandonedNameSweep sweep;
  sweep.removeReplacementFiles(fd);
  writeFile(folder.file(later), "");
  sweep.removeReplacementFiles(fd);
  EXPECT_EQ(contentsOf(folder.path()), later);
  AbandonedNameSweep nextRun;
  nextRun.removeReplacementFiles(fd);
  ::close(fd);
  EXPECT_EQ(contentsOf(folder.path()), "");
}

// A file made live holds its lock while it is open: the sweep of another run leaves
// it, and removes it once it is closed.
TEST(AbandonedNameSweepTest, AFileMadeLiveHoldsItsLock) {
  TempDirectory folder;
  int fd = openDirectory(folder.path());
  ASSERT_GE(fd, 0);
  const std::string name = freshOwnName(kReplacementPrefix);
  UniqueFd made;
  ASSERT_TRUE(createLiveFile(fd, name, 0600, {"creating", name}, &made).ok());
  UniqueFd again;
  EXPECT_EQ(createLiveFile(fd, name, 0600, {"creating", name}, &again).systemError(),
            EEXIST);
  AbandonedNameSweep().removeReplacementFiles(fd);
  EXPECT_EQ(contentsOf(folder.path()), name);
  made.reset();
  AbandonedNameSweep().removeReplacementFiles(fd);
  EXPECT_EQ(contentsOf(folder.path()), "");
  ::close(fd);
}

}  // namespace
}  // namespace korvane
