// The outside tool running now, known by its process id, which is also the id of its
// process group, and what it started. It is kept where a signal handler can reach it,
// so that a way out of the process that does not wait for the tool still takes the
// tool and all it started along. While a tool runs, this process is the child
// subreaper of the tool's descendants: one that moved to a session of its own and lost
// its parent comes to this process instead of to init, so that none of them outlives
// the tool. One tool runs at a time.
#ifndef KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_
#define KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_

#include <sys/types.h>

namespace korvane {

// `pid` has started as the leader of a process group of its own; 0 says that none runs.
// Clear it before the tool is reaped: until then its id cannot pass to another process.
void noteRunningTool(pid_t pid);

// Kills the process group of the running tool, if any. Async-signal-safe.
void killRunningTool();

// From now on the descendants of the tool about to start stay with this process when
// their parents end. Call it before the tool starts, and endToolDescendants after.
void adoptToolDescendants();

// Kills and reaps every child of this process, then the children that come to it as
// those end, until none is left, and stops adopting. It is meant for a process whose
// every child is a tool's (the tool itself, reaped or not, included): it cannot tell
// another child apart. Children are found in /proc; without it only adoption stops.
// Does nothing unless adoptToolDescendants came first. Async-signal-safe.
void endToolDescendants();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_
