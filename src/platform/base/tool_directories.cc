#include "platform/base/tool_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/base/directory_entries.h"

namespace korvane {
namespace {

// A slot is written in full before it is marked used, so the handler reads only
// finished ones.
struct Slot {
  std::atomic<bool> used{false};
  int fd = -1;
  char path[PATH_MAX];
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads it");

Slot gSlots[kMaxToolDirectories];

void removeContentsAt(int fd, int depth);

// Removes one entry of the directory `dir`; true when it is gone.
bool removeEntry(int dir, const char* name, unsigned char type, int depth) {
  if (type == DT_UNKNOWN) {
    struct stat status;
    if (::fstatat(dir, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
  }
  if (type != DT_DIR) return ::unlinkat(dir, name, 0) == 0;
  if (depth < kMaxRemovalDepth) {
    // A folder the tool left without permissions is opened and emptied only once
    // they are back; one whose mode cannot be changed simply fails to open.
    [[maybe_unused]] int changed = ::fchmodat(dir, name, S_IRWXU, 0);
    int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
      removeContentsAt(sub, depth + 1);
      ::close(sub);
    }
  }
  return ::unlinkat(dir, name, AT_REMOVEDIR) == 0;
}

// Entries removed while the directory is read may hide others from that reading, so
// it is read again until a reading removes nothing.
void removeContentsAt(int fd, int depth) {
  DirectoryEntries entries(fd);
  for (bool removed = true; removed && entries.rewind();) {
    removed = false;
    unsigned char type = DT_UNKNOWN;
    while (const char* name = entries.next(&type)) {
      if (removeEntry(fd, name, type, depth)) removed = true;
    }
  }
}

}  // namespace

int noteToolDirectory(const std::string& path, int fd) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kMaxToolDirectories; ++slot) {
    if (gSlots[slot].used.load()) continue;
    std::memcpy(gSlots[slot].path, path.c_str(), path.size() + 1);
    gSlots[slot].fd = fd;
    gSlots[slot].used.store(true);
    return slot;
  }
  return -1;
}

void forgetToolDirectory(int slot) {
  if (slot >= 0 && slot < kMaxToolDirectories) gSlots[slot].used.store(false);
}

void removeToolDirectories() {
  for (Slot& slot : gSlots) {
    if (!slot.used.load()) continue;
    removeContentsAt(slot.fd, 0);
    ::rmdir(slot.path);
  }
}

void removeDirectoryContents(int fd) { removeContentsAt(fd, 0); }

}  // namespace korvane
