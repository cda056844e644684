#include "platform/base/running_tool.h"

#include <signal.h>

#include <atomic>

namespace korvane {
namespace {

std::atomic<pid_t> gRunningTool{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads it");

}  // namespace

void noteRunningTool(pid_t pid) { gRunningTool.store(pid); }

void killRunningTool() {
  pid_t pid = gRunningTool.load();
  if (pid > 0) ::kill(-pid, SIGKILL);
}

}  // namespace korvane
