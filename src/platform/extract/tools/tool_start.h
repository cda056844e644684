// Starting one outside tool so that it cannot outlive the run. The tool is told to die
// with the thread that starts it (PR_SET_PDEATHSIG): start it from a thread that lives
// as long as the run, the main thread. Where the system lets this user make them
// (Debian's default), the tool also runs in a PID namespace of its own, in a user
// namespace that maps only this process's uid and gid onto themselves (setgroups
// denied): it creates files as before and holds no capability. A small process of
// ours is that namespace's first process: the tool is its child, and when it ends,
// because the tool ended or because it was killed (with the run, at the time limit),
// the system kills every process left in the namespace, also one that left for a
// session of its own or ignores SIGTERM. Without the namespace only the tool itself
// dies with the run; what it started may be left.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_START_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_START_H_

#include <sys/resource.h>
#include <sys/types.h>

#include "platform/base/unique_fd.h"

namespace korvane {

// What the child needs, all made before it is started: from there on it makes only
// calls that are safe in the child of a process with threads.
struct ToolPlan {
  const char* program = nullptr;  // host path of the executable
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* workDirectory = nullptr;
  int standardInput = -1;  // also its standard error
  int standardOutput = -1;
  struct rlimit fileSize = {};
  struct rlimit cpu = {};
  bool ownNamespace = true;  // false: never try the namespace
};

struct StartedTool {
  // The process to wait for and kill, which leads a session and a process group of
  // its own: the tool, or in a namespace the namespace's first process.
  pid_t pid = 0;
  bool inNamespace = false;
  // In a namespace: where the first process writes the tool's wait status once the
  // tool has ended.
  UniqueFd status;
};

// Starts the tool: 0, or the error number of what failed (the fork, or in the child
// any step up to and including the exec). `onStarted` is called with the process's id
// as soon as it exists, while no signal can interrupt: the caller notes it where a
// signal handler finds it.
int startTool(const ToolPlan& plan, void (*onStarted)(pid_t pid), StartedTool* started);

// The tool's wait status, from the process startTool gave and its own wait status
// `waitStatus` (reaped by the caller).
int toolWaitStatus(StartedTool& started, int waitStatus);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_START_H_
