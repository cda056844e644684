// Waiting for a child process to end, at most a while: the child is left unreaped (a
// zombie), so that its process id, and the id of the process group it leads, cannot
// pass to another process before the caller has killed what is left of the group.
#ifndef KORVANE_PLATFORM_BASE_AWAIT_EXIT_H_
#define KORVANE_PLATFORM_BASE_AWAIT_EXIT_H_

#include <sys/types.h>

#include <chrono>

namespace korvane {

// True once the child `pid` has ended; false when `timeLimit` passed first.
bool awaitExit(pid_t pid, std::chrono::milliseconds timeLimit);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_AWAIT_EXIT_H_
