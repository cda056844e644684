#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/extract/tools/tool_process.h"
#include "platform/terminal/standard_streams.h"
#include "platform/terminal/terminal_mode.h"
#include "support/archive_test_support.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

// Runs `body` in a child process and returns its wait status. The child ends with
// status 0 when `body` returns. `meanwhile`, when given, is called here with the
// child's id before the wait. The child starts as a program started from a terminal
// does, every signal at its default and none blocked, whatever the test binary was
// started with: a background job of a script, for one, starts with SIGINT and SIGQUIT
// ignored, which the program would rightly leave ignored.
int statusOfChild(const std::function<void()>& body,
                  const std::function<void(pid_t)>& meanwhile = nullptr) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    body();
    _exit(0);
  }
  if (meanwhile) meanwhile(child);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The file system layer's stand-in: the host name differs from the DOS name, so a
// handler that removed the DOS path would leave the file behind.
std::string hostPathOf(const std::string& dosPath) { return "host-" + dosPath; }

class SignalsTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

TEST_F(SignalsTest, InterruptRemovesScratchFilesRestoresTerminalAndEnds) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    scratch_.reset({{"host-VER.TMP", "v"},
                    {"host-FILELIST.TMP", "f"},
                    {"host-DIR20.LST", "listing"},
                    {"VER.TMP", "not the host path"}});
    int status = statusOfChild([&] {
      installSignalHandlers();
      enterKeyMode(terminal.slave());
      SignalInterrupts interrupts(hostPathOf);
      interrupts.noteScratchFile("VER.TMP");
      interrupts.noteScratchFile("FILELIST.TMP");
      interrupts.noteScratchFile("VER.TMP");
      interrupts.noteScratchFile("FILE_ID.DIZ");  // noted, never made
      raise(sig);
      _exit(1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig)
        << strsignal(sig) << ": " << describe(status);
    EXPECT_EQ(
        visible(ScratchDirectory::entries()),
        visible(Entries{{"host-DIR20.LST", "listing"}, {"VER.TMP", "not the host path"}}))
        << strsignal(sig);
    EXPECT_TRUE(terminal.inOriginalMode()) << strsignal(sig);
  }
}

// Whether `path` appears within ten seconds.
bool appears(const std::string& path) {
  for (int i = 0; i < 1000 && !exists(path); ++i) usleep(10'000);
  return exists(path);
}

// An interrupt while an outside tool runs takes the tool and all it started along,
// also what moved to a session of its own and writes into the tool's private
// directory without pause, and then removes that directory.
TEST_F(SignalsTest, InterruptEndsTheRunningToolAndRemovesItsPrivateDirectory) {
  const std::string tmp = scratch_.path() + "/tmp";
  const std::string ready = scratch_.path() + "/ready";
  const std::string pids = scratch_.path() + "/pids";
  // Its processes are known by this token in their command lines, as their ids may
  // be those of a PID namespace of the tool's own.
  const std::string token = "30." + std::to_string(getpid());
  const std::string script =
      "setsid sh -c 'i=0; while :; do i=$((i+1)); : > w$((i % 50)); done' " + token +
      " & p=$!;"
      "echo $p > " +
      pids +
      ";"
      "while [ \"$(cut -d' ' -f6 /proc/$p/stat)\" != $p ]; do :; done;"
      "mkdir -p a/b && : > a/b/f && chmod 0 a; echo $$ >> " +
      pids +
      ";"
      ": > " +
      ready + "; exec sleep " + token;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    scratch_.reset({{"tmp", kDirectory}, {"host-VER.TMP", "v"}});
    int status = statusOfChild(
        [&] {
          setenv("TMPDIR", tmp.c_str(), 1);
          installSignalHandlers();
          SignalInterrupts interrupts(hostPathOf);
          interrupts.noteScratchFile("VER.TMP");
          PrivateDirectory directory(nullptr);
          if (!directory.create().ok()) _exit(2);
          int exitStatus = 0;
          runTool({"/bin/sh", {"-c", script}, directory.path(), directory.path()},
                  std::chrono::seconds(20), &exitStatus)
              .dropBecause("the signal ends this child before the tool does");
          _exit(3);
        },
        [&](pid_t child) { kill(child, appears(ready) ? sig : SIGKILL); });
    ASSERT_TRUE(exists(ready)) << strsignal(sig);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig)
        << strsignal(sig) << ": " << describe(status);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << strsignal(sig);
    EXPECT_FALSE(exists("host-VER.TMP")) << strsignal(sig);
    std::ifstream in(pids);
    int count = 0;
    for (pid_t pid; in >> pid;) ++count;
    EXPECT_TRUE(allGoneSoon(token)) << strsignal(sig);
    EXPECT_EQ(2, count) << strsignal(sig);
  }
}

TEST_F(SignalsTest, SigtermRemovesTheNotedFileAndEndsWith143) {
  scratch_.reset({{"VER.TMP", "v"}});
  int status = statusOfChild([] {
    installSignalHandlers();
    SignalInterrupts interrupts([](const std::string& dosPath) { return dosPath; });
    interrupts.noteScratchFile("VER.TMP");
    raise(SIGTERM);
    _exit(1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << describe(status);
  EXPECT_FALSE(exists("VER.TMP"));
}

TEST_F(SignalsTest, RelativePathNamesTheFileOfTheDirectoryItWasNotedIn) {
  scratch_.reset({{"X.TMP", "noted here"}, {"sub", kDirectory}});
  ScratchDirectory::writeFile("sub/X.TMP", "other");
  int status = statusOfChild([] {
    installSignalHandlers();
    SignalInterrupts interrupts([](const std::string& dosPath) { return dosPath; });
    interrupts.noteScratchFile("X.TMP");
    if (chdir("sub") != 0) _exit(2);
    raise(SIGTERM);
    _exit(1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << describe(status);
  EXPECT_FALSE(exists("X.TMP"));
  EXPECT_TRUE(exists("sub/X.TMP"));
}

TEST_F(SignalsTest, HeldSigtermActsOnReleaseWith143) {
  scratch_.reset({{"DIR20.TMP", "scratch"}});
  int status = statusOfChild([] {
    installSignalHandlers();
    SignalInterrupts interrupts([](const std::string& dosPath) { return dosPath; });
    interrupts.noteScratchFile("DIR20.TMP");
    interrupts.holdInterrupts();
    raise(SIGTERM);
    if (!exists("DIR20.TMP")) _exit(3);
    interrupts.releaseInterrupts();
    _exit(4);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << describe(status);
  EXPECT_FALSE(exists("DIR20.TMP"));
}

TEST_F(SignalsTest, HangUpIgnoredAtStartStaysIgnored) {
  scratch_.reset({{"VER.TMP", "v"}});
  int status = statusOfChild([] {
    signal(SIGHUP, SIG_IGN);  // as under nohup
    installSignalHandlers();
    SignalInterrupts interrupts([](const std::string& dosPath) { return dosPath; });
    interrupts.noteScratchFile("VER.TMP");
    raise(SIGHUP);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
  EXPECT_TRUE(exists("VER.TMP"));
}

void faultOnPurpose() {
  // An address no program maps; the store faults in hardware. Read from a volatile so
  // the compiler cannot see the address.
  volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

TEST_F(SignalsTest, CrashRestoresTerminalAndTakesItsCourse) {
  PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  struct Case {
    const char* name;
    int sig;
    std::function<void()> crash;
  };
  const Case cases[] = {
      {"abort", SIGABRT, [] { abort(); }},
      {"raised SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
      {"segmentation fault", SIGSEGV, faultOnPurpose},
      {"raised SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
      {"quit key", SIGQUIT, [] { raise(SIGQUIT); }},
  };
  for (const Case& c : cases) {
    int status = statusOfChild([&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);  // a sanitizer's report is not this test's output
      installSignalHandlers();
      installSignalHandlers();  // a second call must change nothing
      enterKeyMode(terminal.slave());
      c.crash();
      _exit(0);
    });
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer reports SIGSEGV and SIGFPE itself and ends with a status of its own.
    bool tookItsCourse = (WIFSIGNALED(status) && WTERMSIG(status) == c.sig) ||
                         (c.sig != SIGABRT && c.sig != SIGQUIT && WIFEXITED(status) &&
                          WEXITSTATUS(status) != 0);
#else
    bool tookItsCourse = WIFSIGNALED(status) && WTERMSIG(status) == c.sig;
#endif
    EXPECT_TRUE(tookItsCourse) << c.name << ": " << describe(status);
    EXPECT_TRUE(terminal.inOriginalMode()) << c.name;
  }
}

// Waits up to five seconds for one byte on `fd`; 0 when none came.
char readEvent(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char event = 0;
  if (poll(&ready, 1, 5000) == 1 && read(fd, &event, 1) == 1) return event;
  return 0;
}

// The job under test: the program holding the terminal in key mode. It reports 'r'
// once in key mode and 'w' each time it runs again after its handlers.
[[noreturn]] void runJob(int terminal, int go, int events) {
  setpgid(0, 0);
  char ignored;
  if (read(go, &ignored, 1) != 1) _exit(2);
  dup2(terminal, 0);
  installSignalHandlers();
  enterKeyMode(0);
  // Stops and continues wait until the job sleeps, so that none of them can come
  // between a report and the sleep and leave the job asleep after its handlers ran.
  sigset_t jobSignals;
  sigemptyset(&jobSignals);
  sigaddset(&jobSignals, SIGTSTP);
  sigaddset(&jobSignals, SIGCONT);
  sigprocmask(SIG_BLOCK, &jobSignals, nullptr);
  sigset_t none;
  sigemptyset(&none);
  if (write(events, "r", 1) != 1) _exit(2);
  while (true) {
    sigsuspend(&none);
    if (write(events, "w", 1) != 1) _exit(2);
  }
}

// Plays a job-control shell: a session leader owning the terminal that runs the job
// in a process group of its own and obeys one-letter commands: 't' Ctrl-Z, 'S' kill
// -STOP (after which it sets the terminal back itself, as shells do), 'f' fg, 'b' bg,
// 'k' kill. It answers 's' for a stop, 'c' for a continue and 'x' for the job's end.
[[noreturn]] void runJobControlShell(const std::string& terminalName, int commands,
                                     int events) {
  setsid();
  signal(SIGTTOU, SIG_IGN);  // to take the terminal back from a stopped job
  int terminal = open(terminalName.c_str(), O_RDWR);  // the controlling terminal
  termios shellMode;
  int go[2];
  if (terminal < 0 || tcgetattr(terminal, &shellMode) != 0 || pipe(go) != 0) _exit(2);
  std::fflush(nullptr);
  pid_t job = fork();
  if (job == 0) runJob(terminal, go[0], events);
  setpgid(job, job);
  tcsetpgrp(terminal, job);
  if (write(go[1], "g", 1) != 1) _exit(2);
  for (char command; read(commands, &command, 1) == 1;) {
    int status = 0;
    if (command == 't' || command == 'S') {
      kill(job, command == 't' ? SIGTSTP : SIGSTOP);
      waitpid(job, &status, WUNTRACED);
      tcsetpgrp(terminal, getpgrp());
      if (command == 'S') tcsetattr(terminal, TCSANOW, &shellMode);
    } else if (command == 'f' || command == 'b') {
      if (command == 'f') tcsetpgrp(terminal, job);
      kill(job, SIGCONT);
      waitpid(job, &status, WCONTINUED);
    } else if (command == 'k') {
      kill(job, SIGTERM);
      waitpid(job, &status, 0);
    }
    char event = WIFSTOPPED(status) ? 's' : WIFCONTINUED(status) ? 'c' : 'x';
    if (write(events, &event, 1) != 1 || event == 'x') _exit(0);
  }
  kill(job, SIGKILL);  // the test gave up
  waitpid(job, nullptr, 0);
  _exit(0);
}

class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!terminal_.ok()) GTEST_SKIP() << "no pseudo-terminal";
    int commands[2];
    int events[2];
    ASSERT_EQ(pipe(commands), 0);
    ASSERT_EQ(pipe(events), 0);
    std::fflush(nullptr);
    shell_ = fork();
    if (shell_ == 0) {
      close(commands[1]);
      close(events[0]);
      runJobControlShell(terminal_.name(), commands[0], events[1]);
    }
    close(commands[0]);
    close(events[1]);
    commands_ = commands[1];
    events_ = events[0];
    ASSERT_EQ(readEvent(events_), 'r');
  }
  void TearDown() override {
    if (shell_ <= 0) return;
    close(commands_);  // the shell ends; the job, if still there, with it
    close(events_);
    int status;
    waitpid(shell_, &status, 0);
  }
  // Sends a command; returns the events it caused, sorted ('c' and 'w' come from two
  // processes in either order).
  std::string command(char letter, int expectedEvents) {
    EXPECT_EQ(write(commands_, &letter, 1), 1);
    std::string got;
    for (int i = 0; i < expectedEvents; ++i) got += readEvent(events_);
    std::sort(got.begin(), got.end());
    return got;
  }

  PseudoTerminal terminal_;
  pid_t shell_ = -1;
  int commands_ = -1;
  int events_ = -1;
};

TEST_F(JobControlTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  EXPECT_TRUE(terminal_.inKeyMode());
  ASSERT_EQ(command('t', 1), "s");
  EXPECT_TRUE(terminal_.inOriginalMode()) << "a stopped job must leave the terminal";
  ASSERT_EQ(command('f', 2), "cw");
  EXPECT_TRUE(terminal_.inKeyMode()) << "a job back in the foreground takes it again";
  // A stop the job cannot see; the shell sets its own mode, fg must take it again.
  ASSERT_EQ(command('S', 1), "s");
  ASSERT_EQ(command('f', 2), "cw");
  EXPECT_TRUE(terminal_.inKeyMode());
  EXPECT_EQ(command('k', 1), "x");
  EXPECT_TRUE(terminal_.inOriginalMode());
}

TEST_F(JobControlTest, BackgroundJobLeavesTheTerminalAlone) {
  ASSERT_EQ(command('t', 1), "s");
  // Had the job set the terminal from the background, SIGTTOU would stop it instead.
  ASSERT_EQ(command('b', 2), "cw");
  EXPECT_TRUE(terminal_.inOriginalMode());
  EXPECT_EQ(command('k', 1), "x");
  EXPECT_TRUE(terminal_.inOriginalMode());
}

TEST(StandardStreamsTest, ClosedStreamsBecomeTheNullDevice) {
  struct stat null;
  ASSERT_EQ(stat("/dev/null", &null), 0);
  int status = statusOfChild([&] {
    struct stat before;
    if (fstat(1, &before) != 0) _exit(2);
    close(0);
    close(2);
    openMissingStandardStreams();
    int later = open("/dev/null", O_RDONLY);
    struct stat in, out, err;
    if (fstat(0, &in) != 0 || fstat(1, &out) != 0 || fstat(2, &err) != 0) _exit(3);
    if (in.st_rdev != null.st_rdev || err.st_rdev != null.st_rdev) _exit(4);
    if (out.st_ino != before.st_ino || out.st_dev != before.st_dev) _exit(5);
    if (later <= 2) _exit(6);
    if ((fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) _exit(7);
    if ((fcntl(2, F_GETFL) & O_ACCMODE) != O_WRONLY) _exit(8);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

TEST(StandardStreamsTest, AllThreeClosed) {
  int status = statusOfChild([] {
    close(0);
    close(1);
    close(2);
    openMissingStandardStreams();
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1) _exit(10 + fd);
    }
    if (open("/dev/null", O_RDONLY) <= 2) _exit(4);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

}  // namespace
}  // namespace korvane
