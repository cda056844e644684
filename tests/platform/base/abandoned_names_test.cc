#include "platform/base/abandoned_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/archive_test_support.h"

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

TEST(AbandonedNamesTest, OnlyNamesOfEndedProcessesAfterAPrefixAreListed) {
  TempDirectory folder;
  const std::string ended = std::to_string(endedProcessId());
  const std::string own = std::to_string(::getpid());
  const struct {
    std::string name;
    bool listed;
  } cases[] = {
      {".a-" + ended + "-1", true},
      {".b-" + ended + "-x", true},  // the second prefix
      {".a-" + own + "-1", false},   // this process's own
      {".a-1-1", false},             // init lives
      {".a-" + ended, false},        // no dash after the id
      {".a--1", false},              // no id
      {".a-x" + ended + "-1", false},
      {".a-1234567890-1", false},    // more digits than a process id has
      {"c-" + ended + "-1", false},  // no prefix asked for
  };
  for (const auto& c : cases) writeFile(folder.file(c.name), "");
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.listed) expected.push_back(c.name);
  }
  int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<std::string> names = namesOfEndedProcesses(fd, {".a-", ".b-"});
  ::close(fd);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, names);
}

TEST(AbandonedNamesTest, ADirectoryThatCannotBeReadListsNothing) {
  EXPECT_TRUE(namesOfEndedProcesses(-1, {"korvane-"}).empty());
}

}  // namespace
}  // namespace korvane
