// RunLock keeps a second run away from this one's files for as long as this run lasts:
// one run at a time per listing, whatever path names it, and per name the backup and
// the scratch output are derived from (DIR.A and DIR.B share DIR.BAK), and, when an
// outside interpreter writes scratch files (VER.TMP, FILELIST.TMP, the descriptions)
// into the current directory, one run per current directory. A lock goes with its
// process, a killed one included.
#ifndef KORVANE_PLATFORM_RUN_LOCK_H_
#define KORVANE_PLATFORM_RUN_LOCK_H_

#include <string>

namespace korvane {

class RunLock {
 public:
  enum class Outcome {
    kTaken,
    kListingInUse,
    kDirectoryInUse,
    // A lock could not be taken at all: its file is not to be trusted, or cannot be
    // made or opened; why() says which.
    kRefused,
  };

  virtual ~RunLock() = default;
  // Takes the locks of the listing, then the current directory's when
  // `currentDirectoryToo`; on any outcome but kTaken this run holds none.
  virtual Outcome take(const std::string& listingDosPath, bool currentDirectoryToo) = 0;
  // After kListingInUse or kDirectoryInUse, what the run that holds the lock says of
  // itself (empty when it said nothing yet); after kRefused, the reason.
  virtual std::string why() = 0;
  // The current directory, as a report names it.
  virtual std::string currentDirectory() = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_RUN_LOCK_H_
