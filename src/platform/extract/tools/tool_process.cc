/*
 * Starts one outside program under limits, waits for it and clears up after it, and makes the
 * directories such programs work in. runTool builds the plan, has startTool carry it out, waits in
 * awaitExit and leaves the killing, reaping and reading of the status to reapTool. The running
 * tool and each private directory are also noted outside these objects for an interrupt to find,
 * so noting and forgetting must keep step with starting and removing.
 */
#include "platform/extract/tools/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/base/await_exit.h"
#include "platform/base/blocked_signals.h"
#include "platform/base/held_console_text.h"
#include "platform/base/running_tool.h"
#include "platform/base/tool_directories.h"
#include "platform/extract/tools/tool_start.h"

namespace korvane {

namespace {

// Only an absolute TMPDIR counts; unset, empty or relative gives /tmp. A relative path would mean
// another place to the tool, which runs in a directory of its own.
std::string temporaryRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

std::vector<std::string> childEnvironment(const ToolInvocation& invocation) {
  const char* path = std::getenv("PATH");
  return {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
          "HOME=" + invocation.homeDirectory, "TMPDIR=" + invocation.homeDirectory,
          "LC_ALL=C"};
}

// The pointers lead into the strings themselves, so the vector must neither change nor go away
// while they are in use. The closing null is what ends argv and envp for execve.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The smaller of the current limit and the cap, so a limit is never raised: unlimited becomes 64
// MiB, 1 MiB stays 1 MiB.
rlim_t lowered(rlim_t current) {
  rlim_t cap = static_cast<rlim_t>(kToolFileSizeLimit);
  return current == RLIM_INFINITY || current > cap ? cap : current;
}

// A spinning tool stops at this CPU time, also one left behind where nothing else could
// end it.
struct rlimit cpuLimit(std::chrono::milliseconds timeLimit) {
  // Rounds up to whole seconds, then doubles: 1500 ms gives 2 s, a soft limit of 4 and a hard one
  // of 5. A limit of zero still leaves 1 s.
  auto seconds = std::chrono::ceil<std::chrono::seconds>(timeLimit).count();
  rlim_t soft = static_cast<rlim_t>(std::max<long long>(1, 2 * seconds));
  return {soft, soft + 1};
}

Status reapTool(const ToolInvocation& invocation, StartedTool& started, bool ended,
                std::chrono::milliseconds timeLimit, int* exitStatus,
                ToolEnding* ending) {
  pid_t pid = started.pid;
  // The whole group goes: what the tool left running, or the tool itself when late.
  ::kill(-pid, SIGKILL);
  // In a namespace this pid is the namespace's first process, and its death ends the tool too,
  // although the tool has a session of its own.
  if (!ended) ::kill(pid, SIGKILL);
  // Until reaped, the tool's pid cannot be taken by another process.
  noteRunningTool(0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // In a namespace waitpid tells only of the first process, which writes the tool's status to a
  // pipe before it exits. Read after the reaping, the pipe already holds whatever will come.
  status = toolWaitStatus(started, status);
  // What moved to a session of its own is not in the group; it goes too.
  endToolDescendants();
  // Tested before the signal, or the SIGKILL sent above would be reported as the tool's own death
  // by signal.
  if (!ended) {
    ending->how = ToolEnd::kTimedOut;
    return Status::Failure(invocation.program + " was stopped after " +
                           std::to_string(timeLimit.count()) + " ms");
  }
  if (WIFSIGNALED(status)) {
    ending->how = ToolEnd::kSignaled;
    ending->signal = WTERMSIG(status);
    return Status::Failure(invocation.program + " ended by signal " +
                           std::to_string(WTERMSIG(status)));
  }
  *exitStatus = WEXITSTATUS(status);
  return Status::Ok();
}

}  // namespace

PrivateDirectory::~PrivateDirectory() { remove(); }

// A second call first removes the directory of the one before. On failure path_ stays empty, so
// remove() will do nothing and each failing step has to be undone here.
Status PrivateDirectory::create() {
  remove();
  std::string root = temporaryRoot();
  UniqueFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd.valid()) {
    return Status::FromErrno("creating", root + "/" + freshOwnName(kToolDirectoryPrefix),
                             errno);
  }
  // A run that was killed outright could not remove its tools' directories.
  if (sweep_ != nullptr) sweep_->removeToolDirectories(rootFd.get());
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string name = freshOwnName(kToolDirectoryPrefix);
    const std::string path = root + "/" + name;
    // Made, marked, opened and noted as one step: an interrupt sees it whole or not at
    // all.
    BlockedSignals held;
    if (::mkdirat(rootFd.get(), name.c_str(), S_IRWXU) != 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return Status::FromErrno("creating", path, errno);
    }
    fd_.reset(::openat(rootFd.get(), name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Status failed = Status::Ok();
    if (!fd_.valid()) failed = Status::FromErrno("opening", path, errno);
    const std::string markerPath = path + "/" + kLiveMarker;
    if (failed.ok()) {
      failed = createLiveFile(fd_.get(), kLiveMarker, S_IRUSR | S_IWUSR,
                              {"creating", markerPath}, &marker_);
    }
    if (failed.systemError() == EAGAIN) {  // a sweep took it for abandoned first
      fd_.reset();
      continue;
    }
    if (failed.ok()) slot_ = noteToolDirectory(path, fd_.get());
    if (failed.ok() && slot_ < 0) {
      failed =
          Status::Failure("creating " + path + ": too many private directories at once");
    }
    // The contents go first, since only an empty directory can be unlinked. When the open itself
    // failed, nothing has been put in it yet.
    if (!failed.ok()) {
      if (fd_.valid()) removeDirectoryContents(fd_.get());
      marker_.reset();
      fd_.reset();
      ::unlinkat(rootFd.get(), name.c_str(), AT_REMOVEDIR);
      return failed;
    }
    // Set last, because a path that is not empty is what tells remove() there is a directory to
    // take away.
    path_ = path;
    return Status::Ok();
  }
  return Status::Failure("creating a directory in " + root + ": no free name");
}

void PrivateDirectory::remove() {
  if (path_.empty()) return;
  // The slot goes with the directory, so that an interrupt finds both or neither.
  BlockedSignals held;
  // Emptied through the descriptor, not the path, and with marker_ still open, so that the lock is
  // held until the directory is gone.
  removeDirectoryContents(fd_.get());
  ::rmdir(path_.c_str());
  forgetToolDirectory(slot_);
  slot_ = -1;
  marker_.reset();
  fd_.reset();
  path_.clear();
}

bool toolsGetTheWholeFileSizeLimit() {
  struct rlimit own = {};
  ::getrlimit(RLIMIT_FSIZE, &own);
  return lowered(own.rlim_cur) == static_cast<rlim_t>(kToolFileSizeLimit);
}

Status runTool(const ToolInvocation& invocation, std::chrono::milliseconds timeLimit,
               int* exitStatus, ToolEnding* ending) {
  releaseHeldConsoleText();  // a tool can take its time
  ToolEnding unused;
  if (ending == nullptr) ending = &unused;
  *ending = {};
  std::vector<std::string> argvStrings = {invocation.program};
  argvStrings.insert(argvStrings.end(), invocation.arguments.begin(),
                     invocation.arguments.end());
  std::vector<std::string> envStrings = childEnvironment(invocation);
  std::vector<char*> argv = pointersTo(argvStrings);
  std::vector<char*> envp = pointersTo(envStrings);
  UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!devNull.valid()) {
    ending->how = ToolEnd::kNotStarted;
    return Status::FromErrno("opening", "/dev/null", errno);
  }
  struct rlimit own = {};
  ::getrlimit(RLIMIT_FSIZE, &own);
  ToolPlan plan;
  plan.program = invocation.program.c_str();
  plan.argv = argv.data();
  plan.envp = envp.data();
  plan.workDirectory = invocation.workDirectory.c_str();
  plan.standardInput = devNull.get();
  plan.standardOutput =
      invocation.standardOutput >= 0 ? invocation.standardOutput : devNull.get();
  // The hard limit comes down with the soft one, so the tool cannot raise its own limit again.
  plan.fileSize = {lowered(own.rlim_cur), lowered(own.rlim_max)};
  plan.cpu = cpuLimit(timeLimit);
  plan.ownNamespace = invocation.ownNamespace;
  StartedTool started;
  // Comes before the start, since a tool can leave processes behind as soon as it runs. Both ways
  // out below call endToolDescendants.
  adoptToolDescendants();
  // startTool calls noteRunningTool while signals are still blocked, so an interrupt cannot fall
  // between the start and the note. When it returns an error, it has already reaped the child and
  // cleared the note.
  int err = startTool(plan, noteRunningTool, &started);
  if (err != 0) {
    endToolDescendants();
    ending->how = ToolEnd::kNotStarted;
    return Status::FromErrno("starting", invocation.program, err);
  }
  pid_t pid = started.pid;
  bool ended = awaitExit(pid, timeLimit);
  return reapTool(invocation, started, ended, timeLimit, exitStatus, ending);
}

}  // namespace korvane
