// HostRunLock is the RunLock of a Linux host. Each lock is a Unix socket bound to an
// abstract name (one that no file stands for) made from the identity of what it
// guards: the listing by its directory's device and inode and its DOS name, with a
// link to it followed, and the current directory by its device and inode. The kernel
// frees the name when the process ends however it ends, once no process holds the
// socket: an archiver the run was starting when it was killed holds it until it has
// started (its descriptors close then), so a lock that is held is asked for again for
// a moment before the run gives up. Runs in different network namespaces do not see
// each other's locks.
#ifndef KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
#define KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_

#include <chrono>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/run_lock.h"

namespace korvane {

class DosPathResolver;

class HostRunLock : public RunLock {
 public:
  // How long a lock that is held is asked for again.
  static constexpr std::chrono::milliseconds kPatience{1000};

  // `resolver` must outlive this object.
  explicit HostRunLock(DosPathResolver& resolver,
                       std::chrono::milliseconds patience = kPatience)
      : resolver_(resolver), patience_(patience) {}

  Outcome take(const std::string& listingDosPath) override;
  std::string currentDirectory() override;

  // The abstract name that guards `hostPath` as a listing; empty when its directory
  // cannot be looked at.
  static std::string listingKey(const std::string& hostPath);

 private:
  // Binds `key` as lock() does, asking again until `patience_` has passed.
  bool lockPatiently(const std::string& key, UniqueFd* held);

  DosPathResolver& resolver_;
  std::chrono::milliseconds patience_;
  UniqueFd listing_;
  UniqueFd directory_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
