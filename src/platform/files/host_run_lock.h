// HostRunLock is the RunLock of a Linux host. Each lock is an open-file-description
// write lock on a lock file of the program's own, which is never removed:
//   - beside the listing, a link to it followed, `.korvane-lock-<BASE>`, where BASE is
//     the listing's name without the dot and what follows it when that dot stands
//     among its last four characters, in capitals (DIR20, and DIR for DIR.A, DIR.B
//     and DIR alike, which share DIR.BAK and DIR.TMP);
//   - when the listing is reached through a link, the same beside the link, whose name
//     the backup and the scratch output are derived from;
//   - with an outside interpreter, `.korvane-lock` in the current directory.
// A lock file is made without following a link, owned by its maker, in the group of
// what it guards, readable and writable by its owner, and by the group only when the
// listing (or the current directory) is group-writable. One that others may open, that
// has other hard links, or that belongs to anyone but root, the runner or the owner of
// what it guards is not trusted. The kernel lets go of the lock when the last
// descriptor of it closes: an archiver the run was starting when it was killed holds
// it until it has started, so a lock that is held is asked for again for a moment
// before the run gives up. The holder writes its process id, user and start time into
// the file, which a run kept away reports.
#ifndef KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
#define KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/run_lock.h"

namespace korvane {

class DosPathResolver;

// What a lock's patience is measured on, and the pause between two tries: the steady
// clock and a sleep, unless a test brings its own.
struct LockClock {
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<void(std::chrono::milliseconds)> pause =
      [](std::chrono::milliseconds length) { std::this_thread::sleep_for(length); };
};

class HostRunLock : public RunLock {
 public:
  // How long a lock that is held is asked for again.
  static constexpr std::chrono::milliseconds kPatience{1000};

  // `resolver` must outlive this object.
  explicit HostRunLock(DosPathResolver& resolver,
                       std::chrono::milliseconds patience = kPatience,
                       LockClock clock = {})
      : resolver_(resolver), patience_(patience), clock_(std::move(clock)) {}
  // The usual patience, measured on `clock`.
  HostRunLock(DosPathResolver& resolver, LockClock clock)
      : HostRunLock(resolver, kPatience, std::move(clock)) {}

  Outcome take(const std::string& listingDosPath, bool currentDirectoryToo) override;
  std::string why() override { return why_; }
  std::string currentDirectory() override;

  // The name a listing's backup and scratch output are made from: `name` without the
  // dot and what follows it, when that dot stands among its last four characters.
  static std::string derivedBase(const std::string& name);
  // The lock file that guards the listing named `name` in `directory` ("" for the
  // current one).
  static std::string lockFileFor(const std::string& directory, const std::string& name);

 private:
  enum class Taken { kTaken, kHeld, kRefused };
  // Opens (or makes) the lock file at `path` for what `guarded` describes, and locks
  // it, asking again until `patience_` has passed on `clock_`, the last pause ending
  // when it has. A file this run holds already is
  // taken once.
  Taken lock(const std::string& path, const struct stat& guarded,
             const char* guardedPath);
  void releaseAll() { held_.clear(); }

  DosPathResolver& resolver_;
  std::chrono::milliseconds patience_;
  LockClock clock_;
  std::vector<UniqueFd> held_;
  std::string why_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
