// The outside tool running now, known by its process id, which is also the id of its
// process group. It is kept where a signal handler can reach it, so that a way out of
// the process that does not wait for the tool still takes the tool and all it started
// along. One tool runs at a time.
#ifndef KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_
#define KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_

#include <sys/types.h>

namespace korvane {

// `pid` has started as the leader of a process group of its own; 0 says that none runs.
// Clear it before the tool is reaped: until then its id cannot pass to another process.
void noteRunningTool(pid_t pid);

// Kills the process group of the running tool, if any. Async-signal-safe.
void killRunningTool();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_RUNNING_TOOL_H_
