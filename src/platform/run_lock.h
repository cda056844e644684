// RunLock keeps a second run away from this one's files for as long as this run lasts:
// one run at a time per listing, whatever path names it, and per current directory,
// whose scratch files (VER.TMP, FILELIST.TMP, the descriptions) every run there shares.
// A lock goes with its process, a killed one included, and leaves no file behind.
#ifndef KORVANE_PLATFORM_RUN_LOCK_H_
#define KORVANE_PLATFORM_RUN_LOCK_H_

#include <string>

namespace korvane {

class RunLock {
 public:
  enum class Outcome { kTaken, kListingInUse, kDirectoryInUse };

  virtual ~RunLock() = default;
  // Takes both locks, the listing's first; on kListingInUse or kDirectoryInUse this
  // run holds neither.
  virtual Outcome take(const std::string& listingDosPath) = 0;
  // The current directory, as a report names it.
  virtual std::string currentDirectory() = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_RUN_LOCK_H_
