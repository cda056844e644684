#include "platform/base/running_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/base/directory_entries.h"

namespace korvane {
namespace {

std::atomic<pid_t> gRunningTool{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads it");
std::atomic<bool> gAdopting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");

// Children are reaped in rounds of at most this many; the rest wait for a later round.
constexpr int kMostReapedPerRound = 64;
// Enough for any tree of tools; only a descendant that forks without end could keep
// the sweep going, and it must not keep the process from ending.
constexpr int kMostRounds = 1000;

struct Children {
  pid_t pids[kMostReapedPerRound];
  int kept = 0;   // in pids
  int found = 0;  // kept or not
};

// Kills one child and the process group it may lead: that group can only hold what
// the child or its descendants put there.
void killChild(pid_t pid, Children* children) {
  ::kill(pid, SIGKILL);
  ::kill(-pid, SIGKILL);
  if (children->kept < kMostReapedPerRound) children->pids[children->kept++] = pid;
  ++children->found;
}

// Reads the process ids in a "children" file of /proc, killing each one.
void killListed(int fd, Children* children) {
  char buffer[256];
  pid_t pid = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
      } else if (pid > 0) {
        killChild(pid, children);
        pid = 0;
      }
    }
  }
  if (pid > 0) killChild(pid, children);
}

// Kills every child of this process: each thread has its own list of them.
void killChildren(Children* children) {
  int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return;
  DirectoryEntries entries(tasks);
  unsigned char type = 0;
  while (const char* task = entries.next(&type)) {
    char path[32];
    int length = 0;
    while (task[length] != '\0' && length < 16) {
      path[length] = task[length];
      ++length;
    }
    const char kChildren[] = "/children";
    for (char c : kChildren) path[length++] = c;
    int list = ::openat(tasks, path, O_RDONLY | O_CLOEXEC);
    if (list < 0) continue;
    killListed(list, children);
    ::close(list);
  }
  ::close(tasks);
}

}  // namespace

void noteRunningTool(pid_t pid) { gRunningTool.store(pid); }

void killRunningTool() {
  pid_t pid = gRunningTool.load();
  if (pid > 0) ::kill(-pid, SIGKILL);
}

void adoptToolDescendants() {
  gAdopting.store(true);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void endToolDescendants() {
  if (!gAdopting.load()) return;
  // A child that ends hands its own children to this process before it can be
  // reaped, so once a round finds none, none is left anywhere below.
  for (int round = 0; round < kMostRounds; ++round) {
    Children children;
    killChildren(&children);
    if (children.found == 0) break;
    for (int i = 0; i < children.kept; ++i) {
      while (::waitpid(children.pids[i], nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  gAdopting.store(false);
}

}  // namespace korvane
