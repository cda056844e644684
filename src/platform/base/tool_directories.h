// The private directories of the outside tools, kept where a signal handler can reach
// them, so that a way out of the process that does not return through their owners
// still removes them with everything in them. The removal uses system calls only and
// allocates nothing, so that it is async-signal-safe; the owners remove their
// directories with it too. Up to kMaxToolDirectories are kept at once.
#ifndef KORVANE_PLATFORM_BASE_TOOL_DIRECTORIES_H_
#define KORVANE_PLATFORM_BASE_TOOL_DIRECTORIES_H_

#include <string>

namespace korvane {

inline constexpr int kMaxToolDirectories = 8;

// Keeps the directory `path`, open as `fd`, for removeToolDirectories. Returns the slot
// it took, or -1 when none is free or the path is PATH_MAX bytes or longer (a slot, not
// a Status: the slots are what the handlers read, and nothing here may allocate). The
// descriptor must stay open until the slot is forgotten. Make the directory, open it
// and note it with signals blocked, so that no handler sees it unnoted.
int noteToolDirectory(const std::string& path, int fd);
// The directory of `slot` is gone or about to be; -1 is ignored.
void forgetToolDirectory(int slot);

// Removes every directory that is noted and not forgotten, with everything in it.
// Call it once nothing writes there any more. Async-signal-safe.
void removeToolDirectories();

// Removes everything inside the directory `fd` (not the directory itself), never
// following a link; folders a tool made unreadable are opened up first. Folders more
// than kMaxRemovalDepth levels down stay. Async-signal-safe.
void removeDirectoryContents(int fd);
inline constexpr int kMaxRemovalDepth = 128;

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_TOOL_DIRECTORIES_H_
