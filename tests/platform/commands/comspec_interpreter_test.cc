#include "platform/commands/comspec_interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "support/process_end.h"
#include "support/scratch_directory.h"

namespace korvane {
namespace {

// A stand-in interpreter: writes each argument on its own line and its current
// directory, then becomes grep to show the signal state it was started with (read by
// the shell itself it could catch the shell blocking signals around a fork).
const char kArgvScript[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.out\n"
    "pwd > pwd.out\n"
    "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > signals.out\n";

class ComspecInterpreterTest : public ::testing::Test {
 protected:
  // The file is written and its mode set by a relative name, while the returned path is absolute,
  // so the scratch directory has to be the current directory. chmod sets the mode exactly, without
  // the umask taking bits away.
  std::string script(const std::string& name, const std::string& text, mode_t mode) {
    ScratchDirectory::writeFile(name, text);
    EXPECT_EQ(0, ::chmod(name.c_str(), mode));
    return scratch_.path() + "/" + name;
  }
  ScratchDirectory scratch_;
};

TEST_F(ComspecInterpreterTest, PassesSwitchAndLineAsTwoArguments) {
  ComspecInterpreter interpreter(script("comspec.sh", kArgvScript, 0755));
  // Redirections, repeated blanks, wildcards and command substitutions must all reach the
  // interpreter as typed. Any shell in between would change at least one of these lines.
  const char* lines[] = {
      "DIR D:\\DL20\\ >FILELIST.TMP",
      "COPY C:\\PCB\\DIR20.BAK + C:\\PCB\\DIR20.TMP C:\\PCB\\DIR20>NUL",
      "  two  blanks  ",
      "DEL x;rm -rf / $(id) `id` *",
  };
  for (const char* line : lines) {
    Status s = interpreter.run(line);
    EXPECT_TRUE(s.ok()) << line << ": " << s.message();
    EXPECT_EQ(std::string("/C\n") + line + "\n", ScratchDirectory::readFile("args.out"))
        << line;
  }
  EXPECT_EQ(scratch_.path() + "\n", ScratchDirectory::readFile("pwd.out"));
}

// A DOS interpreter takes 124 characters a line.
TEST_F(ComspecInterpreterTest, TakesLinesOfDosLength) {
  ComspecInterpreter interpreter("/bin/true");
  CommandLimits limits = interpreter.commandLimits();
  EXPECT_EQ(limits.longestLine, 124u);
  EXPECT_EQ(limits.longestPath, 124u);
}

TEST_F(ComspecInterpreterTest, ExitStatusIsNotLookedAt) {
  ComspecInterpreter interpreter(script("fails.sh", "#!/bin/sh\nexit 3\n", 0755));
  Status s = interpreter.run("DEL X");
  EXPECT_TRUE(s.ok()) << s.message();
}

// What the archivers it starts made of an archive, an outside interpreter cannot tell.
TEST_F(ComspecInterpreterTest, WhatCameOfAnExtractionIsUnknown) {
  ComspecInterpreter interpreter(script("fails.sh", "#!/bin/sh\nexit 3\n", 0755));
  EXPECT_TRUE(interpreter.run("PKUNZIP -O D:\\DL20\\DEMO.ZIP FILE_ID.DIZ >NUL").ok());
  EXPECT_EQ(ExtractionReason::kUnknown, interpreter.lastExtraction().reason);
}

// Each line has its own time limit: one past it is killed with its whole process
// group (the interpreter leads one of its own, this program's stays in front), fails
// as timed out, and says so as what came of its extraction; the next line starts
// afresh with the same limit.
TEST_F(ComspecInterpreterTest, ALinePastItsTimeLimitIsKilledWithItsGroup) {
  ComspecInterpreter interpreter(
      script("hangs.sh",
             "#!/bin/sh\n"
             "echo $$ $(cut -d' ' -f5 /proc/$$/stat) > group.out\n"
             "case \"$2\" in HANG*) trap '' TERM; sleep 30 & echo $! >> group.out;"
             " wait;; esac\n",
             0755),
      std::chrono::milliseconds(300));
  for (int round = 0; round < 2; ++round) {
    auto start = std::chrono::steady_clock::now();
    Status s = interpreter.run("HANG");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), kLineTimedOut);
    EXPECT_NE(s.message().find("stopped after"), std::string::npos) << s.message();
    EXPECT_EQ(interpreter.lastExtraction().reason, ExtractionReason::kToolTimedOut);
    std::istringstream group(ScratchDirectory::readFile("group.out"));
    pid_t shell = 0, leader = 0, sleeper = 0;
    group >> shell >> leader >> sleeper;
    EXPECT_EQ(shell, leader);  // a group of its own
    EXPECT_NE(leader, ::getpgrp());
    EXPECT_TRUE(goneSoon(sleeper)) << sleeper;
  }
  EXPECT_TRUE(interpreter.run("DIR").ok());
  EXPECT_EQ(interpreter.lastExtraction().reason, ExtractionReason::kUnknown);
}

// The program holds signals back and may ignore some while it rebuilds the listing;
// the interpreter must start with none of that.
TEST_F(ComspecInterpreterTest, StartsWithNoSignalBlockedOrIgnored) {
  ComspecInterpreter interpreter(script("comspec.sh", kArgvScript, 0755));
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGHUP);
  // A blocked mask and ignored signals both survive fork and exec, so the child would inherit them
  // unless run resets them.
  ASSERT_EQ(0, ::pthread_sigmask(SIG_BLOCK, &blocked, &previous));
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInt {};
  struct sigaction oldPipe {};
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGPIPE, &ignore, &oldPipe);
  Status s = interpreter.run("VER");
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Checked only after the old signal state is back: a failed ASSERT returns at once and would
  // leave later tests with blocked signals.
  ASSERT_TRUE(s.ok()) << s.message();
  unsigned long long blockedMask = ~0ull;
  unsigned long long ignoredMask = ~0ull;
  ASSERT_EQ(2, std::sscanf(ScratchDirectory::readFile("signals.out").c_str(),
                           "SigBlk: %llx SigIgn: %llx", &blockedMask, &ignoredMask));
  EXPECT_EQ(0u, blockedMask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGPIPE}) {
    // Bit n - 1 stands for signal n: SIGINT is 2 and is tested with mask 0x2, SIGPIPE is 13 and is
    // tested with 0x1000.
    EXPECT_EQ(0u, ignoredMask & (1ull << (signal - 1))) << signal;
  }
}

TEST_F(ComspecInterpreterTest, AProgramThatCannotStartIsError5) {
  std::string notExecutable = script("plain.sh", kArgvScript, 0644);
  std::string badInterpreter = script("bad.sh", "#!/nonexistent/sh\n", 0755);
  const char* directory = "/";
  // In order: no such path, a bare name not found, no execute permission, a script whose own
  // interpreter is missing, and a directory.
  const std::string programs[] = {scratch_.path() + "/missing",
                                  "korvane-no-such-program",
                                  notExecutable,
                                  badInterpreter,
                                  directory,
                                  ""};
  for (const std::string& program : programs) {
    Status s = ComspecInterpreter(program).run("VER >VER.TMP");
    EXPECT_FALSE(s.ok()) << program;
    EXPECT_EQ(kIllegalFunctionCall, s.code()) << program;
    EXPECT_NE(std::string::npos, s.message().find(program)) << s.message();
  }
  // VER.TMP must not appear: a start that fails leaves nothing but the two scripts.
  EXPECT_EQ(
      visible(Entries{{"bad.sh", "#!/nonexistent/sh\n"}, {"plain.sh", kArgvScript}}),
      visible(ScratchDirectory::entries()));
}

TEST(InterpreterStartFailureTest, MemoryShortageIsError7) {
  const struct {
    int err;
    int code;
  } cases[] = {{ENOENT, 5},  {EACCES, 5}, {ENOEXEC, 5},
               {ENOTDIR, 5}, {ENOMEM, 7}, {EAGAIN, 7}};
  for (const auto& c : cases) {
    Status s = interpreterStartFailure("C:\\COMMAND.COM", c.err);
    EXPECT_EQ(c.code, s.code()) << c.err;
    EXPECT_EQ(std::string("cannot start the command interpreter C:\\COMMAND.COM: ") +
                  std::strerror(c.err),
              s.message());
  }
}

}  // namespace
}  // namespace korvane
