// DirectoryCache keeps what was read of each directory, known by its device and inode
// whatever path led to it: the names it holds, grouped by their DOS spelling, so that
// finding an entry in any letter case costs no read. A kept listing is read again
// when the directory may have changed (another identity, another time, or a time too
// recent to rule out a change in the same clock tick); the command layer's own creates
// and removes are noted instead. It also remembers the spellings of the entries the
// layer removed. A directory that cannot be read simply has no kept listing.
#ifndef KORVANE_PLATFORM_FILES_DIRECTORY_CACHE_H_
#define KORVANE_PLATFORM_FILES_DIRECTORY_CACHE_H_

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/status.h"

namespace korvane {

// A directory as the file system knows it.
struct DirectoryId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const DirectoryId&) const = default;
};

DirectoryId idOf(const struct stat& status);

// Nanoseconds of CLOCK_REALTIME_COARSE, the clock the file system stamps changes with.
std::int64_t fileClockNow();
// Nanoseconds of CLOCK_MONOTONIC_COARSE, for how long ago something was looked at.
std::int64_t monotonicNow();
bool sameTime(const timespec& a, const timespec& b);
// Whether a directory with modification time `mtime`, looked at `lookedAt`
// (fileClockNow), cannot have changed since without getting a different time.
bool settled(const timespec& mtime, std::int64_t lookedAt);

class DirectoryCache {
 public:
  struct Found {
    bool directoryFound = false;  // `dir` is a directory; `directory` is its stat
    struct stat directory {};
    // The entry DOS would pick for the name: the one in upper case, else the first in
    // byte order. When the directory holds none, the spelling of an entry of that
    // name that the layer removed, if any (`exists` is then false).
    std::optional<std::string> spelling;
    bool exists = false;
  };

  // Looks the upper-cased name `upper` up in the host directory `dir`.
  Found find(const std::string& dir, const std::string& upper);
  // Every spelling of the upper-cased name `upper` that the host directory `dir` holds,
  // in byte order; nothing when `dir` cannot be read.
  std::optional<std::vector<std::string>> spellings(const std::string& dir,
                                                    const std::string& upper);

  // The layer created or removed `hostPath`: a kept listing of its directory is
  // brought up to date instead of being read again.
  void noteChange(const std::string& hostPath, bool created);

 private:
  // What was read of one directory. A directory may hold a hundred thousand names, so
  // they are kept end to end in one block, each once as it is spelt, with a table of
  // their positions keyed by the upper-cased name, not as strings in a map.
  struct Listing {
    // Each name as a length byte and its bytes, one after the other. A name the layer
    // removes and makes again is found where it stood, so its bytes are kept once.
    std::string names;
    // Open addressing over the upper-cased names: 0 for an empty slot, else 1 + the
    // position in `names` of the first of that name's spellings in byte order, with
    // kGone set while the directory holds no spelling of it. At most half full.
    std::vector<std::uint32_t> slots;
    std::size_t usedSlots = 0;
    std::size_t strayBytes = 0;  // of names no slot points at any more
    // Upper-cased name -> its further spellings, in byte order; only names that have
    // some (a directory seldom holds one name in two letter cases).
    std::unordered_map<std::string, std::vector<std::string>> furtherSpellings;
    DirectoryId id;
    timespec mtime = {};
    std::int64_t readAt = 0;     // fileClockNow
    std::int64_t confirmBy = 0;  // monotonicNow; 0 while no own change is kept
  };
  static constexpr std::uint32_t kGone = 0x8000'0000u;

  struct IdHash {
    std::size_t operator()(const DirectoryId& id) const;
  };

  // The key of a removed spelling: the directory and the upper-cased name.
  struct RemovedKey {
    DirectoryId directory;
    std::string upper;
    bool operator==(const RemovedKey&) const = default;
  };
  struct RemovedKeyHash {
    std::size_t operator()(const RemovedKey& key) const;
  };

  static bool stillTrue(const Listing& kept, const struct stat& now);
  // The slot of upper-cased `upper`: the one holding it, or the empty one where it
  // would go.
  static std::size_t slotOf(const Listing& kept, std::string_view upper);
  static std::string_view nameAt(const Listing& kept, std::uint32_t slot);
  // The first spelling `kept` holds of upper-cased `upper`; nothing when it holds none.
  static std::optional<std::string_view> firstSpelling(const Listing& kept,
                                                       std::string_view upper);
  // Where `name` now stands in `names` (appended), 1-based as the slots keep it.
  static std::uint32_t store(Listing& kept, std::string_view name);
  static void grow(Listing& kept);
  static bool addSpelling(Listing& kept, std::string_view name);
  static bool removeSpelling(Listing& kept, std::string_view name);
  static Status readDirectory(const std::string& dir, Listing* kept);
  const Listing* freshListing(const std::string& dir, struct stat* now, bool* found);

  std::unordered_map<DirectoryId, Listing, IdHash> listings_;
  // A file that is removed and made again under its DOS name (the listing, when it is
  // rebuilt) keeps the spelling it had on disk.
  std::unordered_map<RemovedKey, std::string, RemovedKeyHash> removedSpellings_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_FILES_DIRECTORY_CACHE_H_
