/*
 * Both functions open a directory stream and hand it to one loop, which calls back for each entry
 * until told to stop, then closes the stream.
 */
#include "platform/base/each_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace korvane {
namespace {

using Each = std::function<bool(const char* name, unsigned char type, int directoryFd)>;

// Reads `dir` through, then closes it.
void readThrough(DIR* dir, const Each& each) {
  const int fd = ::dirfd(dir);
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!each(entry->d_name, entry->d_type, fd)) break;
  }
  ::closedir(dir);
}

}  // namespace

bool forEachEntry(const std::string& directory, const Each& each) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  readThrough(dir, each);
  return true;
}

bool forEachEntryAt(int directoryFd, const Each& each) {
  // Opening "." gives a separate read position; a dup would share the caller's and move it.
  int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  // fdopendir owns fd only once it succeeds, so a failure closes it here.
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  readThrough(dir, each);
  return true;
}

}  // namespace korvane
