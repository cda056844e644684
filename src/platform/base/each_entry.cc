#include "platform/base/each_entry.h"

#include <dirent.h>

#include <string_view>

namespace korvane {

bool forEachEntry(const std::string& directory,
                  const std::function<bool(const char* name, unsigned char type,
                                           int directoryFd)>& each) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  const int fd = ::dirfd(dir);
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!each(entry->d_name, entry->d_type, fd)) break;
  }
  ::closedir(dir);
  return true;
}

}  // namespace korvane
