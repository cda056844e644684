#include "platform/extract/tools/tool_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/unique_fd.h"
#include "support/archive_test_support.h"
#include "support/lock_holder.h"
#include "support/process_end.h"

namespace korvane {
namespace {

using std::chrono::milliseconds;

// Runs `script` under /bin/sh in the folder; what it prints on its output is returned.
// The script runs as a plain child unless `ownNamespace` is set: the scripts tell the
// test the process ids of what they start, and in a PID namespace of their own those
// would be ids of the namespace.
class RunToolTest : public ::testing::Test {
 protected:
  Status run(const std::string& script, int* exitStatus, std::string* output = nullptr,
             milliseconds limit = milliseconds(5000), bool ownNamespace = false) {
    UniqueFd out(
        ::open(folder_.file("output").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    ToolInvocation invocation{
        "/bin/sh", {"-c", script}, folder_.path(), folder_.path(), out.get()};
    invocation.ownNamespace = ownNamespace;
    Status s = runTool(invocation, limit, exitStatus);
    if (output != nullptr) *output = readFile(folder_.file("output"));
    return s;
  }

  TempDirectory folder_;
};

TEST_F(RunToolTest, GivesTheExitStatus) {
  int status = -1;
  ASSERT_TRUE(run("exit 3", &status).ok());
  EXPECT_EQ(3, status);
}

// Nothing the tool does can reach a user: no terminal to prompt on, nothing to read.
TEST_F(RunToolTest, RunsAloneWithoutTerminalOrInput) {
  int status = -1;
  std::string output;
  ASSERT_TRUE(run("if (: </dev/tty) 2>/dev/null; then echo tty; else echo no-tty; fi;"
                  "read line && echo read || echo eof;"
                  "test \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ && echo leader;"
                  "pwd; env | sort",
                  &status, &output)
                  .ok());
  // The shell adds PWD and the like; no variable of the caller's comes along.
  EXPECT_EQ(0, output.find("no-tty\neof\nleader\n" + folder_.path() + "\n")) << output;
  EXPECT_NE(std::string::npos, output.find("HOME=" + folder_.path() + "\n")) << output;
  EXPECT_NE(std::string::npos, output.find("TMPDIR=" + folder_.path() + "\n")) << output;
  EXPECT_NE(std::string::npos, output.find("LC_ALL=C\n")) << output;
  ::setenv("UNZIP", "-x", 1);
  ASSERT_TRUE(run("env", &status, &output).ok());
  ::unsetenv("UNZIP");
  EXPECT_EQ(std::string::npos, output.find("UNZIP")) << output;
}

TEST_F(RunToolTest, AProgramThatCannotStartIsAFailure) {
  int status = -1;
  Status s = runTool({folder_.file("missing"), {}, folder_.path(), folder_.path()},
                     milliseconds(5000), &status);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(std::string::npos, s.message().find("missing")) << s.message();
}

// The tool starts clean whatever state this process is in: no signal blocked or
// ignored, no descriptor of ours open, the file size capped for good.
TEST_F(RunToolTest, StartsWithCleanSignalsDescriptorsAndLimits) {
  UniqueFd inherited(::open("/dev/null", O_RDONLY));  // not close-on-exec
  ASSERT_TRUE(inherited.valid());
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR2, &ignore, &previous);
  sigset_t blocked;
  sigset_t before;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  int status = -1;
  std::string output;
  std::string fd = std::to_string(inherited.get());
  std::string blocks = std::to_string(kToolFileSizeLimit / 512);
  Status s =
      // sed reads its own status: the shell blocks signals for a moment around each
      // fork, so its own status would show that instead of what it was started with.
      // The soft cap is there from the start; the hard one follows the start, so the
      // tool gives it a moment to arrive.
      run("sed -n 's/^Sig\\(Blk\\|Ign\\):\t//p' /proc/self/status;"
          "test -e /proc/$$/fd/" +
              fd +
              " && echo open || echo closed;"
              "ulimit -S -f; i=0;"
              "while [ \"$(ulimit -H -f)\" != " +
              blocks +
              " ] && [ $i -lt 1000 ]; do i=$((i+1)); done;"
              "ulimit -H -f",
          &status, &output);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGUSR2, &previous, nullptr);
  ASSERT_TRUE(s.ok()) << s.message();
  std::istringstream lines(output);
  unsigned long long blockedMask = 1;
  unsigned long long ignoredMask = 1;
  std::string descriptor;
  std::string softBlocks;
  std::string hardBlocks;
  lines >> std::hex >> blockedMask >> ignoredMask >> descriptor >> softBlocks >>
      hardBlocks;
  // The C library's own signals (32 and up) aside, which it sets up in every program.
  constexpr unsigned long long kStandardSignals = 0x7fffffff;
  EXPECT_EQ(0u, blockedMask & kStandardSignals) << output;
  EXPECT_EQ(0u, ignoredMask & kStandardSignals) << output;
  EXPECT_EQ("closed", descriptor) << output;
  EXPECT_EQ(blocks, softBlocks) << output;
  EXPECT_EQ(blocks, hardBlocks) << output;
  EXPECT_EQ("131072", softBlocks) << output;  // 64 MiB in blocks of 512 bytes
  struct rlimit own = {};
  ::getrlimit(RLIMIT_FSIZE, &own);
  EXPECT_EQ(RLIM_INFINITY, own.rlim_cur);  // ours is back as it was
}

TEST_F(RunToolTest, AWorkDirectoryThatIsMissingIsAFailure) {
  int status = -1;
  Status s =
      runTool({"/bin/sh", {"-c", "exit 0"}, folder_.file("missing"), folder_.path()},
              milliseconds(5000), &status);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(std::string::npos, s.message().find("/bin/sh")) << s.message();
}

// A tool that hangs is killed at the limit, and so is everything it started.
TEST_F(RunToolTest, KillsTheWholeGroupAtTheLimit) {
  std::string pids = folder_.file("pids");
  int status = -1;
  auto start = std::chrono::steady_clock::now();
  Status s = run("sleep 30 & echo $! > " + pids + "; echo $$ >> " + pids + "; sleep 30",
                 &status, nullptr, milliseconds(300));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(s.ok());
  EXPECT_NE(std::string::npos, s.message().find("stopped after 300 ms")) << s.message();
  EXPECT_LT(took, std::chrono::seconds(10));
  std::ifstream in(pids);
  int count = 0;
  for (pid_t pid; in >> pid; ++count) {
    EXPECT_TRUE(goneSoon(pid)) << pid;
  }
  EXPECT_EQ(2, count);
}

TEST_F(RunToolTest, WhatATimelyToolLeftRunningIsKilledToo) {
  std::string pids = folder_.file("pids");
  int status = -1;
  ASSERT_TRUE(run("sleep 30 & echo $! > " + pids, &status).ok());
  pid_t pid = 0;
  std::ifstream(pids) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(goneSoon(pid)) << pid;
}

// A process that is gone for good: not running, and not waiting to be reaped by us.
bool reaped(pid_t pid) { return goneSoon(pid) && ::kill(pid, 0) != 0 && errno == ESRCH; }

// What the tool started in a session of its own is not in its group, and ends with it
// all the same: left behind by a tool that ended or one that hangs, or handed on by a
// parent that ended before the tool.
TEST_F(RunToolTest, DescendantsInSessionsOfTheirOwnEndWithTheTool) {
  std::string pids = folder_.file("pids");
  // The sleeper leads a session of its own before the script goes on.
  std::string leftBehind = "setsid sleep 30 & p=$!; echo $p > " + pids +
                           "; while [ \"$(cut -d' ' -f6 /proc/$p/stat)\" != $p ]; do :; "
                           "done; ";
  const struct {
    const char* name;
    std::string script;
    bool ends;
  } cases[] = {
      {"left by a tool that ends", leftBehind + "exit 0", true},
      {"left by a tool that hangs", leftBehind + "sleep 30", false},
      {"handed on", "setsid -w sh -c 'sleep 30 & echo $! > " + pids + "'", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(pids);
    int status = -1;
    Status s = run(c.script, &status, nullptr, milliseconds(c.ends ? 5000 : 500));
    EXPECT_EQ(c.ends, s.ok()) << c.name << ": " << s.message();
    pid_t pid = 0;
    std::ifstream(pids) >> pid;
    ASSERT_GT(pid, 0) << c.name;
    EXPECT_TRUE(reaped(pid)) << c.name << ": " << pid;
  }
}

// Where the system lets the user make one, the tool runs in a PID namespace of its
// own (its first process ours, the tool the second), as this user, creating files as
// this user and holding no capability; when it ends or is killed at the limit, every
// process it started ends too, whatever it did to get away. The processes are known
// by a token in their command lines: their ids are the namespace's.
TEST_F(RunToolTest, InItsOwnNamespaceNothingItStartedOutlivesIt) {
  if (!pidNamespacesWork()) GTEST_SKIP() << "unshare -Up does not work here";
  int status = -1;
  std::string output;
  ASSERT_TRUE(run("echo $$; grep '^CapEff' /proc/self/status; : > made; stat -c %u made",
                  &status, &output, milliseconds(5000), true)
                  .ok());
  EXPECT_EQ(output,
            "2\nCapEff:\t0000000000000000\n" + std::to_string(::geteuid()) + "\n");
  // Alone as without the namespace: no terminal, no input, a session of its own.
  ASSERT_TRUE(run("if (: </dev/tty) 2>/dev/null; then echo tty; else echo no-tty; fi;"
                  "read line && echo read || echo eof;"
                  "test \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ && echo leader; pwd",
                  &status, &output, milliseconds(5000), true)
                  .ok());
  EXPECT_EQ(output, "no-tty\neof\nleader\n" + folder_.path() + "\n");
  const std::string token = "30." + std::to_string(::getpid());  // seconds to sleep
  const std::string sleeper = "sleep " + token;
  const struct {
    const char* what;
    std::string script;
    bool ends;
  } cases[] = {
      {"left by a tool that ends", sleeper + " & exit 0", true},
      {"in a session of its own", "setsid " + sleeper + " & sleep 0.2; exit 0", true},
      {"ignoring SIGTERM, left by a tool that hangs",
       "trap '' TERM; " + sleeper + " & " + sleeper, false},
      {"handed on", "setsid -w sh -c '" + sleeper + " &'", true},
  };
  for (const auto& c : cases) {
    Status s = run(c.script, &status, nullptr, milliseconds(c.ends ? 5000 : 500), true);
    EXPECT_EQ(c.ends, s.ok()) << c.what << ": " << s.message();
    EXPECT_TRUE(allGoneSoon(token)) << c.what;
  }
}

// A caller killed outright (SIGKILL, no handler runs) takes its tool along, and with a
// namespace everything the tool started.
TEST_F(RunToolTest, ToolsDieWithTheProcessThatStartedThem) {
  const std::string token = "30." + std::to_string(::getpid());
  const std::string sleeper = "sleep " + token;
  const std::string started = folder_.file("started");
  const struct {
    bool ownNamespace;
    std::string script;
  } cases[] = {
      {false, ": > " + started + "; exec " + sleeper},
      {true, "trap '' TERM; setsid " + sleeper + " & " + sleeper + " & : > " + started +
                 "; exec " + sleeper},
  };
  for (const auto& c : cases) {
    if (c.ownNamespace && !pidNamespacesWork()) continue;
    std::filesystem::remove(started);
    pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
      int status = 0;
      ToolInvocation invocation{
          "/bin/sh", {"-c", c.script}, folder_.path(), folder_.path()};
      invocation.ownNamespace = c.ownNamespace;
      runTool(invocation, milliseconds(20000), &status)
          .dropBecause("the caller is killed while the tool runs");
      ::_exit(0);
    }
    for (int i = 0; i < 1000 && !std::filesystem::exists(started); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(started)) << c.ownNamespace;
    ::kill(caller, SIGKILL);
    ASSERT_EQ(::waitpid(caller, nullptr, 0), caller);
    EXPECT_TRUE(allGoneSoon(token)) << c.ownNamespace;
  }
}

TEST(PrivateDirectoryTest, RemovesEverythingWithoutFollowingLinks) {
  TempDirectory outside;
  writeFile(outside.file("keep"), "kept");
  std::string path;
  {
    PrivateDirectory dir(nullptr);
    ASSERT_TRUE(dir.create().ok());
    path = dir.path();
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(path).permissions());
    std::filesystem::create_directories(path + "/a/b/c");
    writeFile(path + "/a/b/c/f", "x");
    std::filesystem::create_symlink(outside.path(), path + "/a/link");
    std::filesystem::create_symlink(outside.file("keep"), path + "/file-link");
    ::chmod((path + "/a/b").c_str(), 0);  // a tool may leave a folder closed
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ("keep", contentsOf(outside.path()));
  EXPECT_EQ("kept", readFile(outside.file("keep")));
}

// A killed run leaves its tools' directories; the next run to make one removes those
// that hold the marker with its lock free, and nothing else: not a live run's (its
// name shows a process id that means nothing here), not one without the marker, not
// one another program named alike, not a link.
TEST(PrivateDirectoryTest, TheFirstOneRemovesWhatEndedRunsLeft) {
  TempDirectory root;
  TempDirectory outside;
  writeFile(outside.file("keep"), "kept");
  writeFile(outside.file(".korvane-live"), "");
  pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = "korvane-" + std::to_string(ended) + "-";
  const std::string abandoned = dead + "0123456789abcdef";
  std::filesystem::create_directories(root.file(abandoned + "/out"));
  writeFile(root.file(abandoned + "/out/file_id.diz"), "left");
  writeFile(root.file(abandoned + "/.korvane-live"), "");
  const std::string link = dead + "00000000000000aa";
  std::filesystem::create_directory_symlink(outside.path(), root.file(link));
  const std::string live = dead + "fedcba9876543210";
  std::filesystem::create_directories(root.file(live));
  writeFile(root.file(live + "/.korvane-live"), "");
  LockHolder holder(root.file(live + "/.korvane-live"));
  ASSERT_TRUE(holder.holding());
  const std::string unmarked = dead + "00000000000000bb";
  std::filesystem::create_directories(root.file(unmarked + "/sub"));
  writeFile(root.file(unmarked + "/sub/keep"), "x");
  const std::string earlier = dead + "d4e5f6";  // an earlier version's, unmarked
  std::filesystem::create_directories(root.file(earlier));
  std::filesystem::create_directories(root.file("korvane-older1"));
  std::filesystem::create_directories(root.file("korvane-12x-abcdef"));
  std::filesystem::create_directories(root.file("korvane-2024-x/sub"));
  writeFile(root.file("korvane-2024-x/sub/keep"), "x");
  ::setenv("TMPDIR", root.path().c_str(), 1);
  AbandonedNameSweep sweep;
  {
    PrivateDirectory dir(&sweep);
    ASSERT_TRUE(dir.create().ok());
    const std::string made = std::filesystem::path(dir.path()).filename();
    EXPECT_EQ(made.rfind("korvane-" + std::to_string(::getpid()) + "-", 0), 0u) << made;
    EXPECT_TRUE(isOwnName(made, kToolDirectoryPrefix)) << made;
    LockHolder other(dir.path() + "/.korvane-live");
    EXPECT_FALSE(other.holding()) << "the marker of a live directory is locked";
  }
  ::unsetenv("TMPDIR");
  std::set<std::string> left = {"korvane-12x-abcdef",
                                "korvane-2024-x",
                                "korvane-older1",
                                earlier,
                                link,
                                live,
                                unmarked};
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
    found.insert(entry.path().filename());
  }
  EXPECT_EQ(found, left);
  EXPECT_EQ(readFile(root.file("korvane-2024-x/sub/keep")), "x");
  EXPECT_EQ(readFile(root.file(unmarked + "/sub/keep")), "x");
  EXPECT_EQ("kept", readFile(outside.file("keep")));
  EXPECT_TRUE(std::filesystem::exists(outside.file(".korvane-live")));
}

}  // namespace
}  // namespace korvane
