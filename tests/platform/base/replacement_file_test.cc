#include "platform/base/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/archive_test_support.h"

namespace korvane {
namespace {

int writeText(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
             ? 0
             : errno;
}

TEST(ReplacementFileTest, TheOldFileStandsUntilTheNewOneIsPutInPlace) {
  TempDirectory folder;
  std::string path = folder.file("LIST");
  writeFile(path, "old");
  for (bool durable : {false, true}) {
    ReplacementFile replacement(path, nullptr);
    ASSERT_EQ(0, replacement.create());
    EXPECT_EQ(0, writeText(replacement.fd(), durable ? "durable" : "new"));
    EXPECT_EQ(0, replacement.finishWriting(durable));
    EXPECT_EQ(durable ? "new" : "old", readFile(path));
    EXPECT_EQ(std::filesystem::path(replacement.newPath()).filename().string() + " LIST",
              contentsOf(folder.path()));
    EXPECT_EQ(0, replacement.putInPlace(durable));
    EXPECT_EQ(durable ? "durable" : "new", readFile(path));
    EXPECT_EQ("LIST", contentsOf(folder.path()));
  }
}

TEST(ReplacementFileTest, OneNotPutInPlaceLeavesNothingBehind) {
  TempDirectory folder;
  writeFile(folder.file("LIST"), "old");
  {
    ReplacementFile replacement(folder.file("LIST"), nullptr);
    ASSERT_EQ(0, replacement.create());
    EXPECT_EQ(0, writeText(replacement.fd(), "lost"));
  }
  // A directory where the file belongs cannot be replaced by a file.
  folder.folder("SUB");
  int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  {
    ReplacementFile replacement(dir, "SUB", nullptr);
    ASSERT_EQ(0, replacement.create());
    EXPECT_EQ(0, replacement.finishWriting(false));
    EXPECT_NE(0, replacement.putInPlace(false));
  }
  ::close(dir);
  EXPECT_EQ("old", readFile(folder.file("LIST")));
  EXPECT_EQ("LIST SUB/", contentsOf(folder.path()));
  EXPECT_EQ(ENOENT, ReplacementFile(folder.file("NOSUCH/LIST"), nullptr).create());
}

// What a killed process left beside a file is removed by the next replacement in that
// directory; what a live process or anything else holds there is left alone.
TEST(ReplacementFileTest, FilesThatAnEndedProcessLeftAreRemoved) {
  TempDirectory folder;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
  std::string dead = std::to_string(child);
  for (const std::string& name :
       {".korvane-" + dead + "-1", ".korvane-copy-" + dead + "-0",
        ".korvane-" + dead + "-123456789-0", std::string(".korvane-1-7"),
        std::string(".korvane-notes"), "korvane-" + dead + "-1"}) {
    folder.write(name, "x");
  }
  folder.write("LIST", "old");
  AbandonedNameSweep sweep;
  ReplacementFile replacement(folder.file("LIST"), &sweep);
  ASSERT_EQ(0, replacement.create());
  ASSERT_EQ(0, replacement.finishWriting(false));
  ASSERT_EQ(0, replacement.putInPlace(false));
  EXPECT_EQ(".korvane-1-7 .korvane-notes LIST korvane-" + dead + "-1",
            contentsOf(folder.path()));
}

}  // namespace
}  // namespace korvane
