#include "platform/base/abandoned_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/tool_directories.h"
#include "platform/base/unique_fd.h"

namespace korvane {
namespace {

// The process id after `prefix` in `name`, or 0 when the name is not of that form.
pid_t processIdIn(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  std::size_t digits = 0;
  while (digits < name.size() && digits < 9 && name[digits] >= '0' &&
         name[digits] <= '9') {
    pid = pid * 10 + (name[digits++] - '0');
  }
  return digits > 0 && digits < name.size() && name[digits] == '-' ? pid : 0;
}

bool ended(pid_t pid) {
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::vector<std::string> namesOfEndedProcesses(
    int directoryFd, std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> names;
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

bool AbandonedNameSweep::firstLook(int fd, Kind kind) {
  struct stat st;
  if (::fstatat(fd, ".", &st, 0) != 0) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  return looked_.insert({st.st_dev, st.st_ino, kind}).second;
}

void AbandonedNameSweep::removeReplacementFiles(int directoryFd) {
  if (!firstLook(directoryFd, Kind::kReplacementFiles)) return;
  // The names ReplacementFile gives, and those of an earlier version
  // (".korvane-copy-").
  for (const std::string& name :
       namesOfEndedProcesses(directoryFd, {".korvane-copy-", ".korvane-"})) {
    ::unlinkat(directoryFd, name.c_str(), 0);
  }
}

void AbandonedNameSweep::removeToolDirectories(int rootFd) {
  if (!firstLook(rootFd, Kind::kToolDirectories)) return;
  // Each private directory's name is "korvane-PID-XXXXXX".
  for (const std::string& name : namesOfEndedProcesses(rootFd, {"korvane-"})) {
    UniqueFd fd(
        ::openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    removeDirectoryContents(fd.get());
    ::unlinkat(rootFd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace korvane
