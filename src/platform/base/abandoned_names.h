// The names this program gives to what it makes beside a user's files and in $TMPDIR,
// and the sweep that removes what a killed run left of them. Such a name is the
// program's own: a prefix, the maker's process id (for a human reading it; nothing
// trusts it), "-" and 16 random hexadecimal digits, nothing more:
//   - ".korvane-PID-RANDOM", a file: the new file of a ReplacementFile, beside the
//     file it replaces;
//   - "korvane-PID-RANDOM", a directory holding the marker file ".korvane-live": the
//     private directory of an outside tool, under $TMPDIR.
// Its maker holds an open-file-description write lock on the file, or on the marker,
// for as long as it is in use. An entry is abandoned when that lock is free, in
// whatever process or PID namespace its maker ran: the sweep removes it only then,
// and only when the entry (and its marker) belong to the sweeping user by st_uid. It
// never follows a link, and never enters a directory that has no marker.
#ifndef KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
#define KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_

#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/base/status.h"
#include "platform/base/unique_fd.h"

namespace korvane {

inline constexpr std::string_view kReplacementPrefix = ".korvane-";
inline constexpr std::string_view kToolDirectoryPrefix = "korvane-";
inline constexpr const char* kLiveMarker = ".korvane-live";

// `prefix`, this process's id, "-" and a fresh random part.
std::string freshOwnName(std::string_view prefix);
// Whether `name` is `prefix`, a process id, "-" and 16 lowercase hexadecimal digits.
bool isOwnName(std::string_view name, std::string_view prefix);

// Creates the file `name` in the directory `directoryFd` (O_EXCL, never through a
// link, mode `mode` less the umask), open for writing as `*fd`, and takes the write
// lock that tells a sweep it lives. A failure is the step's, in `wording`, with its
// system error: EEXIST when the name is taken, EAGAIN when a sweep took it between the
// creation and the lock (the caller tries another name).
Status createLiveFile(int directoryFd, const std::string& name, mode_t mode,
                      FailureWording wording, UniqueFd* fd);

class AbandonedNameSweep {
 public:
  // A sweep that is not `enabled` removes nothing: a run that must change nothing
  // (a dry run) leaves what killed runs left.
  explicit AbandonedNameSweep(bool enabled = true) : enabled_(enabled) {}
  AbandonedNameSweep(const AbandonedNameSweep&) = delete;
  AbandonedNameSweep& operator=(const AbandonedNameSweep&) = delete;

  // Removes from the directory open as `directoryFd` (AT_FDCWD for the current one)
  // the abandoned new files of replacements, the first time it is asked for that
  // directory. Any thread may call it.
  void removeReplacementFiles(int directoryFd);
  // Removes from the directory open as `rootFd` the abandoned private directories of
  // the tools, with everything in them, the first time it is asked for that directory.
  void removeToolDirectories(int rootFd);

 private:
  enum class Kind { kReplacementFiles, kToolDirectories };
  // True the first time for the directory `fd` and `kind`.
  bool firstLook(int fd, Kind kind);

  bool enabled_;
  std::mutex mutex_;
  std::set<std::tuple<dev_t, ino_t, Kind>> looked_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
