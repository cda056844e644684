/*
 * Runs an outside program under a time limit and a file size limit, and keeps temporary
 * directories that are emptied and deleted with their owner. runTool prepares the strings and
 * descriptors, forks, waits and then reaps, so the child has only system calls left to make. A
 * close-on-exec pipe tells a failed start from a tool that ran: it carries an errno when chdir or
 * execve fails and is empty otherwise. The child is killed and reaped before the result is judged,
 * and its process id stays reserved until then.
 */
#include "platform/tool_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace korvane {

namespace {

constexpr int kExecFailed = 127;
constexpr std::chrono::milliseconds kLongestPollStep{16};

// The one place this unit turns errno into a Status.
Status systemFailure(std::string_view operation, std::string_view what, int err = errno) {
  return Status::FromErrno(operation, what, err);
}

// A relative TMPDIR is passed over for /tmp, so the path built from it holds whatever the current
// directory is.
std::string temporaryRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

// The tool sees these four variables and nothing else of the caller's environment.
std::vector<std::string> childEnvironment(const ToolInvocation& invocation) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
          "HOME=" + invocation.homeDirectory, "TMPDIR=" + invocation.homeDirectory,
          "LC_ALL=C"};
}

// The pointers lead into the strings themselves, so `strings` must stay alive and unchanged until
// execve. The closing null is how execve finds the end.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child needs, made before fork: after it the child makes only
// async-signal-safe calls.
struct ChildPlan {
  // execve does not search PATH, and a relative program path is resolved after the change to
  // workDirectory.
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* workDirectory;
  int devNull;
  // Negative sends the tool's standard output to /dev/null.
  int standardOutput;
  int execErrorPipe;
  pid_t parent;
  struct rlimit fileSize;
};

[[noreturn]] void runChild(const ChildPlan& plan) {
  ::setsid();  // a new session: no controlling terminal, so no prompt can reach a user
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before prctl took effect sends no death signal; the changed parent id shows
  // that case.
  if (::getppid() != plan.parent) ::_exit(kExecFailed);
  ::dup2(plan.devNull, 0);
  ::dup2(plan.standardOutput >= 0 ? plan.standardOutput : plan.devNull, 1);
  ::dup2(plan.devNull, 2);
  ::dup2(plan.execErrorPipe, 3);
  // execve resets caught signals but keeps ignored ones ignored, so each is set to default here.
  // This comes before the mask is cleared, or a pending signal could run one of the parent's
  // handlers in the child.
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &plan.fileSize);
  ::close_range(4, ~0U, 0);
  ::fcntl(3, F_SETFD, FD_CLOEXEC);
  int err = ::chdir(plan.workDirectory) == 0 ? 0 : errno;
  if (err == 0) {
    ::execve(plan.program, plan.argv, plan.envp);
    // Reached only when execve failed, since on success it does not return.
    err = errno;
  }
  ssize_t ignored = ::write(3, &err, sizeof err);
  (void)ignored;
  ::_exit(kExecFailed);
}

// Waits until the child has ended (it stays a zombie, so its process group id cannot
// be reused) or the deadline passes; true when it ended.
bool awaitExit(pid_t pid, std::chrono::milliseconds timeLimit) {
  auto deadline = std::chrono::steady_clock::now() + timeLimit;
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::chrono::milliseconds step{1};
  for (;;) {
    // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then stays 0,
    // which is why it is compared.
    siginfo_t info = {};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pidfd.valid()) {
      // The cap keeps the wait within an int. The result of poll is not needed, because the loop
      // asks waitid again.
      struct pollfd ready = {pidfd.get(), POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    } else {  // a kernel without pidfd: look again after a short, growing pause
      std::this_thread::sleep_for(std::min(step, left));
      // The pauses run 1, 2, 4, 8, 16 ms and then stay at 16.
      step = std::min(step * 2, kLongestPollStep);
    }
  }
}

struct rlimit fileSizeLimit() {
  struct rlimit limit = {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Limits are only lowered: a smaller one already in force stays. The hard limit comes down too,
  // so an unprivileged tool cannot raise its soft limit again.
  auto lower = [](rlim_t current) {
    rlim_t cap = static_cast<rlim_t>(kToolFileSizeLimit);
    return current == RLIM_INFINITY || current > cap ? cap : current;
  };
  return {lower(limit.rlim_cur), lower(limit.rlim_max)};
}

Status reapTool(const ToolInvocation& invocation, pid_t pid, bool ended,
                int execErrorPipe, std::chrono::milliseconds timeLimit, int* exitStatus) {
  // The whole group goes: what the tool left running, or the tool itself when late.
  ::kill(-pid, SIGKILL);
  // A child that has not reached setsid yet has no group of its own, so the group kill misses it.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  // Both kills come before this, because once reaped the id may belong to another process.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  // Checked before the exit status, since a tool may itself exit with 127.
  if (::read(execErrorPipe, &execError, sizeof execError) == sizeof execError) {
    return systemFailure("starting", invocation.program, execError);
  }
  // Must precede the signal check, or a late tool would be reported as ended by our own SIGKILL.
  if (!ended) {
    return Status::Failure(invocation.program + " was stopped after " +
                           std::to_string(timeLimit.count()) + " ms");
  }
  if (WIFSIGNALED(status)) {
    return Status::Failure(invocation.program + " ended by signal " +
                           std::to_string(WTERMSIG(status)));
  }
  *exitStatus = WEXITSTATUS(status);
  // A nonzero exit status is still Ok; `exitStatus` is written on this path alone.
  return Status::Ok();
}

}  // namespace

PrivateDirectory::~PrivateDirectory() { remove(); }

Status PrivateDirectory::create() {
  remove();
  std::string pattern = temporaryRoot() + "/korvane-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return systemFailure("creating", pattern);
  fd_.reset(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd_.valid()) {
    Status failed = systemFailure("opening", pattern);
    ::rmdir(pattern.c_str());
    return failed;
  }
  // Set only on full success, so after a failure remove() finds nothing to do.
  path_ = pattern;
  return Status::Ok();
}

void PrivateDirectory::remove() {
  if (path_.empty()) return;
  removeDirectoryContents(fd_.get());
  fd_.reset();
  ::rmdir(path_.c_str());
  path_.clear();
}

void removeDirectoryContents(int fd) {
  // Names are gathered before anything is deleted, so the listing is not disturbed by its own
  // deletions.
  std::vector<std::string> names;
  if (DIR* dir = ::fdopendir(::dup(fd))) {
    ::rewinddir(dir);  // the duplicate shares its position with `fd`
    while (const struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The status is that of a symbolic link itself, so a link to a directory is unlinked and its
    // target left alone.
    if (!S_ISDIR(status.st_mode)) {
      ::unlinkat(fd, name.c_str(), 0);
      continue;
    }
    ::fchmodat(fd, name.c_str(), S_IRWXU, 0);
    // Opened after the mode change above, which lets a directory without owner permissions be read
    // and emptied.
    UniqueFd sub(
        ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.valid()) removeDirectoryContents(sub.get());
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

Status runTool(const ToolInvocation& invocation, std::chrono::milliseconds timeLimit,
               int* exitStatus) {
  std::vector<std::string> argvStrings = {invocation.program};
  argvStrings.insert(argvStrings.end(), invocation.arguments.begin(),
                     invocation.arguments.end());
  std::vector<std::string> envStrings = childEnvironment(invocation);
  std::vector<char*> argv = pointersTo(argvStrings);
  std::vector<char*> envp = pointersTo(envStrings);
  UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!devNull.valid()) return systemFailure("opening", "/dev/null");
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    return systemFailure("starting", invocation.program);
  UniqueFd execErrorRead(pipeEnds[0]);
  UniqueFd execErrorWrite(pipeEnds[1]);
  ChildPlan plan = {invocation.program.c_str(),
                    argv.data(),
                    envp.data(),
                    invocation.workDirectory.c_str(),
                    devNull.get(),
                    invocation.standardOutput,
                    execErrorWrite.get(),
                    ::getpid(),
                    fileSizeLimit()};
  pid_t pid = ::fork();
  if (pid < 0) return systemFailure("starting", invocation.program);
  if (pid == 0) runChild(plan);
  // While the parent held this end open, the read in reapTool would never see the end of the pipe
  // and would block after a successful start.
  execErrorWrite.reset();
  bool ended = awaitExit(pid, timeLimit);
  return reapTool(invocation, pid, ended, execErrorRead.get(), timeLimit, exitStatus);
}

}  // namespace korvane
