#include "platform/commands/comspec_interpreter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/base/await_exit.h"
#include "platform/base/blocked_signals.h"
#include "platform/base/held_console_text.h"
#include "platform/base/running_tool.h"
#include "platform/extract/tools/tool_time_limit.h"
#include "platform/terminal/terminal_mode.h"

extern char** environ;

namespace korvane {

namespace {

// What the program may hold back or ignore while a command runs; the interpreter gets
// them all as a fresh process would.
constexpr int kDefaultedSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGTSTP,
                                     SIGCONT, SIGPIPE, SIGXFSZ};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // Sets up the signal mask and dispositions; a failure is one to start `program`.
  Status setSignals(std::string_view program) {
    if (!ok_) return interpreterStartFailure(program, ENOMEM);
    sigset_t empty;
    sigset_t defaulted;
    sigemptyset(&empty);
    sigemptyset(&defaulted);
    for (int signal : kDefaultedSignals) sigaddset(&defaulted, signal);
    int err = ::posix_spawnattr_setsigmask(&attributes_, &empty);
    if (err == 0) err = ::posix_spawnattr_setsigdefault(&attributes_, &defaulted);
    // A process group of its own, which leaves this program in the foreground: the
    // terminal's keys reach the program, which ends the interpreter's group itself.
    if (err == 0) err = ::posix_spawnattr_setpgroup(&attributes_, 0);
    if (err == 0) {
      err = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF |
                                                         POSIX_SPAWN_SETPGROUP);
    }
    return err == 0 ? Status::Ok() : interpreterStartFailure(program, err);
  }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

void waitFor(pid_t child) {
  int status = 0;
  // ECHILD means the child is gone already (SIGCHLD ignored); either way it has ended.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Status interpreterStartFailure(std::string_view program, int err) {
  std::string message = "cannot start the command interpreter ";
  message += program;
  message += ": ";
  message += std::strerror(err);
  bool lacksMemory = err == ENOMEM || err == EAGAIN;
  return Status::Failure(std::move(message),
                         lacksMemory ? kOutOfMemory : kIllegalFunctionCall);
}

Status ComspecInterpreter::run(const std::string& commandLine) {
  // The interpreter writes to the same standard output, and may take its time.
  releaseHeldConsoleText();
  SpawnAttributes attributes;
  Status s = attributes.setSignals(program_);
  if (!s.ok()) return s;
  std::string switchC = "/C";
  std::string line = commandLine;
  char* argv[] = {program_.data(), switchC.data(), line.data(), nullptr};
  pid_t child = 0;
  lastExtraction_ = {};
  // The interpreter shares the terminal: it gets it in its usual mode.
  suspendKeyMode();
  int err = 0;
  {
    // An interrupt between the start and the note would leave the interpreter running.
    BlockedSignals held;
    err = ::posix_spawnp(&child, program_.c_str(), nullptr, attributes.get(), argv,
                         environ);
    if (err == 0) noteRunningTool(child);
  }
  bool ended = true;
  if (err == 0) {
    ended = awaitExit(child, lineTimeLimit_);
    // The whole group goes, whatever in it still runs; until the interpreter is
    // reaped, its id (the group's) cannot pass to another process.
    if (!ended) ::kill(-child, SIGKILL);
    noteRunningTool(0);
    waitFor(child);
  }
  resumeKeyMode();
  if (err != 0) return interpreterStartFailure(program_, err);
  if (!ended) {
    std::string message = "the command interpreter " + program_ + " was stopped after " +
                          std::to_string(lineTimeLimit_.count() / 1000) + " s (" +
                          std::string(kToolTimeLimitVariable) + ") running \"" +
                          commandLine + "\"";
    lastExtraction_ = {ExtractionReason::kToolTimedOut, message};
    return Status::Failure(std::move(message), kLineTimedOut);
  }
  return Status::Ok();
}

}  // namespace korvane
