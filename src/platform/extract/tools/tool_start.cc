#include "platform/extract/tools/tool_start.h"

#include <fcntl.h>
#include <linux/securebits.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/blocked_signals.h"

namespace korvane {
namespace {

// A copy of this process that runs on, as fork() makes, but without the C library's
// fork handlers, which take locks another thread may hold: the child makes only system
// calls until it execs.
pid_t rawFork(unsigned long flags) {
  return static_cast<pid_t>(
      ::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// Ends a child whose start failed, telling the parent why through `errorPipe`.
[[noreturn]] void failChild(int errorPipe, int err) {
  while (::write(errorPipe, &err, sizeof err) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

void defaultEverySignal() {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &fallback, nullptr);
  }
}

// No descriptor beyond 0-2 reaches the tool; `errorPipe` stays open until the exec.
void closeOnExecFrom3() {
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0) return;
  struct rlimit files = {};
  ::getrlimit(RLIMIT_NOFILE, &files);
  rlim_t last = files.rlim_cur == RLIM_INFINITY ? 65536 : files.rlim_cur;
  for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// The tool's side of the start, in the child: its own session, its standard streams,
// its directory, its limits, every signal at its default action and none blocked.
[[noreturn]] void execTool(const ToolPlan& plan, int errorPipe, bool inNamespace,
                           pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the line above: then nothing would kill us.
  if (!inNamespace && ::getppid() != parent) ::_exit(127);
  if (::setsid() < 0) failChild(errorPipe, errno);
  if (::dup2(plan.standardInput, 0) < 0 || ::dup2(plan.standardOutput, 1) < 0 ||
      ::dup2(plan.standardInput, 2) < 0) {
    failChild(errorPipe, errno);
  }
  closeOnExecFrom3();
  if (::chdir(plan.workDirectory) != 0) failChild(errorPipe, errno);
  if (::setrlimit(RLIMIT_FSIZE, &plan.fileSize) != 0 ||
      ::setrlimit(RLIMIT_CPU, &plan.cpu) != 0) {
    failChild(errorPipe, errno);
  }
  // In its namespace the tool holds every capability until the exec; being its uid
  // there must not give them back, even to root.
  if (inNamespace &&
      ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED, 0, 0, 0) != 0) {
    failChild(errorPipe, errno);
  }
  defaultEverySignal();
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  failChild(errorPipe, errno);
}

// The namespace's first process: once the parent has mapped the ids (`go` gives a
// byte), it starts the tool, reaps whatever comes to it, and when the tool has ended
// writes the tool's wait status to `statusPipe` and ends, which ends the namespace.
[[noreturn]] void runFirstProcess(const ToolPlan& plan, int go, int errorPipe,
                                  int statusPipe) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Its own session and group, which the parent's kill of the group reaches.
  ::setsid();
  defaultEverySignal();  // and still blocked: nothing but SIGKILL ends it
  char byte = 0;
  ssize_t got = 0;
  while ((got = ::read(go, &byte, 1)) < 0 && errno == EINTR) {
  }
  if (got != 1) ::_exit(127);  // the parent ended, or gave the namespace up
  ::close(go);
  // A /proc of the namespace's own, so that a tool sees its own processes there; the
  // mount stays in the namespace's copy of the mounts.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0) {
    ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
  }
  pid_t tool = rawFork(0);
  if (tool < 0) failChild(errorPipe, errno);
  if (tool == 0) {
    ::close(statusPipe);
    execTool(plan, errorPipe, true, 0);
  }
  // Of all it was given only the status pipe stays, as its descriptor 0.
  if (::dup2(statusPipe, 0) < 0) ::_exit(127);
  ::syscall(SYS_close_range, 1U, ~0U, 0U);
  for (;;) {
    int status = 0;
    pid_t ended = ::waitpid(-1, &status, 0);
    if (ended == tool) {
      while (::write(0, &status, sizeof status) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    if (ended < 0 && errno != EINTR) ::_exit(127);
  }
}

bool writeWhole(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written =
      ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Maps this process's uid and gid onto themselves in the child's user namespace, and
// nothing else; setgroups is denied, as an unprivileged mapping of the gid requires.
bool mapIds(pid_t child) {
  std::string proc = "/proc/" + std::to_string(child) + "/";
  std::string uid = std::to_string(::geteuid());
  std::string gid = std::to_string(::getegid());
  return writeWhole(proc + "setgroups", "deny") &&
         writeWhole(proc + "uid_map", uid + " " + uid + " 1\n") &&
         writeWhole(proc + "gid_map", gid + " " + gid + " 1\n");
}

struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read.reset(fds[0]);
      write.reset(fds[1]);
    }
  }
  bool valid() const { return read.valid() && write.valid(); }
  UniqueFd read;
  UniqueFd write;
};

// What the child wrote to the error pipe once every write end is closed: 0 when the
// tool was started (the pipe closed at the exec), else the error of its start.
int startError(UniqueFd& errorRead) {
  int err = 0;
  ssize_t got = 0;
  while ((got = ::read(errorRead.get(), &err, sizeof err)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

void killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// In a namespace: 0 and `started` filled, or the error that keeps the namespace from
// being made (the caller then starts the tool without one).
int startInNamespace(const ToolPlan& plan, void (*onStarted)(pid_t), StartedTool* started,
                     int* startErr) {
  Pipe go, error, status;
  if (!go.valid() || !error.valid() || !status.valid()) return errno;
  pid_t pid = 0;
  {
    BlockedSignals held;
    pid = rawFork(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS);
    if (pid == 0) {
      ::close(go.write.get());
      ::close(error.read.get());
      ::close(status.read.get());
      runFirstProcess(plan, go.read.get(), error.write.get(), status.write.get());
    }
    if (pid < 0) return errno;
    onStarted(pid);
  }
  go.read.reset();
  error.write.reset();
  status.write.reset();
  if (!mapIds(pid) || ::write(go.write.get(), "g", 1) != 1) {
    int err = errno != 0 ? errno : EPERM;
    onStarted(0);
    killAndReap(pid);
    return err;
  }
  go.write.reset();
  *startErr = startError(error.read);
  started->pid = pid;
  started->inNamespace = true;
  started->status = std::move(status.read);
  return 0;
}

// Starts the tool without a namespace.
int startPlainly(const ToolPlan& plan, void (*onStarted)(pid_t), StartedTool* started,
                 int* startErr) {
  Pipe error;
  if (!error.valid()) return errno;
  pid_t parent = ::getpid();
  pid_t pid = 0;
  {
    BlockedSignals held;
    pid = rawFork(0);
    if (pid == 0) {
      ::close(error.read.get());
      execTool(plan, error.write.get(), false, parent);
    }
    if (pid < 0) return errno;
    onStarted(pid);
  }
  error.write.reset();
  started->pid = pid;
  *startErr = startError(error.read);
  return 0;
}

}  // namespace

int startTool(const ToolPlan& plan, void (*onStarted)(pid_t pid), StartedTool* started) {
  *started = StartedTool();
  int startErr = 0;
  if (!plan.ownNamespace || startInNamespace(plan, onStarted, started, &startErr) != 0) {
    int err = startPlainly(plan, onStarted, started, &startErr);
    if (err != 0) return err;
  }
  if (startErr != 0) {
    // The child ended, or is about to: it goes before its id is let go.
    onStarted(0);
    killAndReap(started->pid);
    *started = StartedTool();
  }
  return startErr;
}

int toolWaitStatus(StartedTool& started, int waitStatus) {
  if (!started.inNamespace) return waitStatus;
  int status = 0;
  ssize_t got = 0;
  int flags = ::fcntl(started.status.get(), F_GETFL);
  ::fcntl(started.status.get(), F_SETFL, flags | O_NONBLOCK);
  while ((got = ::read(started.status.get(), &status, sizeof status)) < 0 &&
         errno == EINTR) {
  }
  // Without the tool's own, the first process's tells how the namespace ended.
  return got == static_cast<ssize_t>(sizeof status) ? status : waitStatus;
}

}  // namespace korvane
