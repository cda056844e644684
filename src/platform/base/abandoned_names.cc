/*
 * Walks a directory and keeps the names whose embedded process id belongs to no existing process.
 */
#include "platform/base/abandoned_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {
namespace {

// The process id after `prefix` in `name`, or 0 when the name is not of that form.
pid_t processIdIn(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  std::size_t digits = 0;
  // Nine digits at most keep the id within 32 bits. After the prefix, "123-x" gives 123, while
  // "123" and "1234567890-x" give 0.
  while (digits < name.size() && digits < 9 && name[digits] >= '0' &&
         name[digits] <= '9') {
    pid = pid * 10 + (name[digits++] - '0');
  }
  return digits > 0 && digits < name.size() && name[digits] == '-' ? pid : 0;
}

bool ended(pid_t pid) {
  // Signal 0 only tests for existence. Just ESRCH counts as ended, since EPERM means the process
  // exists under another user.
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<std::string> namesOfEndedProcesses(
    int directoryFd, std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> names;
  // Opening "." anew gives a descriptor that closedir may close and readdir may move, leaving the
  // caller's untouched.
  int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    for (std::string_view prefix : prefixes) {
      pid_t pid = processIdIn(entry->d_name, prefix);
      if (pid == 0) continue;
      if (ended(pid)) names.emplace_back(entry->d_name);
      break;
    }
  }
  ::closedir(dir);
  return names;
}

}  // namespace korvane
