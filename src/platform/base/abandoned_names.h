// The scratch names of this program hold the id of the process that made them
// ("PREFIX" PID "-" ...), so that a run can tell what a run killed outright left behind
// from what a run still going is using. AbandonedNameSweep removes what ended
// processes left: the replacement files beside a file that is replaced, and the
// private directories of the outside tools. It looks at each directory once in its
// life; the platform of a run makes one and hands it to those that make such names.
#ifndef KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
#define KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_

#include <sys/types.h>

#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace korvane {

// The names in the directory open as `directoryFd` that begin with one of `prefixes`,
// then a process id and "-", whose process has ended. Empty when the directory cannot
// be read.
std::vector<std::string> namesOfEndedProcesses(
    int directoryFd, std::initializer_list<std::string_view> prefixes);

class AbandonedNameSweep {
 public:
  AbandonedNameSweep() = default;
  AbandonedNameSweep(const AbandonedNameSweep&) = delete;
  AbandonedNameSweep& operator=(const AbandonedNameSweep&) = delete;

  // Removes from the directory open as `directoryFd` (AT_FDCWD for the current one)
  // the replacement files that ended processes left, the first time it is asked for
  // that directory. Any thread may call it.
  void removeReplacementFiles(int directoryFd);
  // Removes from the directory open as `rootFd` the tools' private directories that
  // ended processes of this user left, with everything in them, the first time it is
  // asked for that directory. A link, or anything that is not a directory of this
  // user, is left alone.
  void removeToolDirectories(int rootFd);

 private:
  enum class Kind { kReplacementFiles, kToolDirectories };
  // True the first time for the directory `fd` and `kind`.
  bool firstLook(int fd, Kind kind);

  std::mutex mutex_;
  std::set<std::tuple<dev_t, ino_t, Kind>> looked_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
