// HostRunLock is the RunLock of a Linux host. Each lock is a Unix socket bound to an
// abstract name (one that no file stands for) made from the identity of what it
// guards: the listing by its directory's device and inode and its DOS name, with a
// link to it followed, and the current directory by its device and inode. The kernel
// frees the name when the process ends however it ends. Runs in different network
// namespaces do not see each other's locks.
#ifndef KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
#define KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_

#include <string>

#include "platform/base/unique_fd.h"
#include "platform/run_lock.h"

namespace korvane {

class DosPathResolver;

class HostRunLock : public RunLock {
 public:
  // `resolver` must outlive this object.
  explicit HostRunLock(DosPathResolver& resolver) : resolver_(resolver) {}

  Outcome take(const std::string& listingDosPath) override;
  std::string currentDirectory() override;

  // The abstract name that guards `hostPath` as a listing; empty when its directory
  // cannot be looked at.
  static std::string listingKey(const std::string& hostPath);

 private:
  DosPathResolver& resolver_;
  UniqueFd listing_;
  UniqueFd directory_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_HOST_RUN_LOCK_H_
