#include "platform/files/dos_path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/dos_case.h"

namespace korvane {
namespace {

// A change stamps the directory with the file system's clock, which only moves on at
// each tick and may keep less than nanoseconds. A listing is trusted only when the
// directory's time lies this far before the moment it was read, so that any later
// change must give the directory a different time.
constexpr std::int64_t kSettleNanos = 10'000'000;
// A time without a fraction of a second may come from a file system that keeps whole
// or even seconds (FAT keeps two).
constexpr std::int64_t kWholeSecondSettleNanos = 2'000'000'000;
// After the layer's own change the directory's new time is taken as known; another
// program's change in the same tick would hide behind it, so such a listing is read
// again at the latest this long after the first own change.
constexpr std::int64_t kConfirmOwnChangesNanos = 1'000'000'000;

// What was read of one directory.
struct KeptDirectory {
  // Upper-cased name -> the first of its spellings in the directory in byte order.
  std::unordered_map<std::string, std::string> firstSpellings;
  // Upper-cased name -> its further spellings, in byte order; only names that have
  // some (a directory seldom holds one name in two letter cases).
  std::unordered_map<std::string, std::vector<std::string>> furtherSpellings;
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime = {};
  std::int64_t readAt = 0;     // CLOCK_REALTIME_COARSE
  std::int64_t confirmBy = 0;  // CLOCK_MONOTONIC_COARSE; 0 while no own change is kept
};

// A directory as the file system knows it, whatever path led to it.
struct DirectoryId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const DirectoryId&) const = default;
};

struct DirectoryIdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 +
                                      static_cast<std::uint64_t>(id.device));
  }
};

DirectoryId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

using Directories = std::unordered_map<DirectoryId, KeptDirectory, DirectoryIdHash>;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::int64_t nanosOf(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t clockNanos(clockid_t clock) {
  timespec now = {};
  clock_gettime(clock, &now);
  return nanosOf(now);
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool settled(const timespec& mtime, std::int64_t readAt) {
  std::int64_t margin = mtime.tv_nsec == 0 ? kWholeSecondSettleNanos : kSettleNanos;
  return nanosOf(mtime) + margin <= readAt;
}

// Whether the listing still tells the truth about the directory `now` describes.
bool stillTrue(const KeptDirectory& kept, const struct stat& now) {
  if (kept.device != now.st_dev || kept.inode != now.st_ino) return false;
  if (!sameTime(kept.mtime, now.st_mtim)) return false;
  if (kept.confirmBy != 0) return clockNanos(CLOCK_MONOTONIC_COARSE) < kept.confirmBy;
  return settled(kept.mtime, kept.readAt);
}

// True when the spelling was not kept before.
bool addSpelling(KeptDirectory& kept, const std::string& name) {
  std::string upper = dosUpper(name);
  auto [first, added] = kept.firstSpellings.try_emplace(upper, name);
  if (added) return true;
  if (first->second == name) return false;
  std::vector<std::string>& further = kept.furtherSpellings[upper];
  std::string later = name;
  if (later < first->second) std::swap(later, first->second);
  auto at = std::lower_bound(further.begin(), further.end(), later);
  if (at != further.end() && *at == later) return false;
  further.insert(at, std::move(later));
  return true;
}

// True when the spelling was kept.
bool removeSpelling(KeptDirectory& kept, const std::string& name) {
  std::string upper = dosUpper(name);
  auto first = kept.firstSpellings.find(upper);
  if (first == kept.firstSpellings.end()) return false;
  auto further = kept.furtherSpellings.find(upper);
  if (first->second == name) {
    if (further == kept.furtherSpellings.end()) {
      kept.firstSpellings.erase(first);
      return true;
    }
    first->second = std::move(further->second.front());
    further->second.erase(further->second.begin());
  } else {
    if (further == kept.furtherSpellings.end()) return false;
    std::vector<std::string>& names = further->second;
    auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) return false;
    names.erase(at);
  }
  if (further->second.empty()) kept.furtherSpellings.erase(further);
  return true;
}

// The entry DOS would pick for `upper`: the one in upper case, else the first in byte
// order. Spellings of one name differ only in letter case, and at the first letter
// where two differ the upper-case one has the smaller byte, so the upper-case spelling,
// when there is one, is also the first in byte order.
std::optional<std::string> chosenSpelling(const KeptDirectory& kept,
                                          const std::string& upper) {
  auto first = kept.firstSpellings.find(upper);
  if (first == kept.firstSpellings.end()) return std::nullopt;
  return first->second;
}

bool readListing(const std::string& dir, KeptDirectory* kept) {
  // The moment is taken before anything is read: a change from then on stamps the
  // directory no earlier than this.
  kept->readAt = clockNanos(CLOCK_REALTIME_COARSE);
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return false;
  struct stat st;
  bool ok = fstat(dirfd(stream), &st) == 0;
  if (ok) {
    kept->device = st.st_dev;
    kept->inode = st.st_ino;
    kept->mtime = st.st_mtim;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") addSpelling(*kept, name);
    }
    ok = errno == 0;
  }
  closedir(stream);
  return ok;
}

// `prefix` is a host directory as resolve() builds it: empty for the current
// directory, otherwise ending with "/" (or the root of a drive).
std::string directoryPath(std::string_view prefix) {
  return prefix.empty() ? std::string(".") : std::string(prefix);
}

// The kept listing of directory `dir`, read again when it may no longer be true;
// nullptr when the directory cannot be read. `*now` is the directory's status, valid
// when `*found` (the listing may still fail to be read).
const KeptDirectory* freshListing(Directories& directories, const std::string& dir,
                                  struct stat* now, bool* found) {
  *found = stat(dir.c_str(), now) == 0 && S_ISDIR(now->st_mode);
  if (!*found) return nullptr;
  auto kept = directories.find(idOf(*now));
  if (kept != directories.end() && stillTrue(kept->second, *now)) return &kept->second;
  if (kept != directories.end()) directories.erase(kept);
  KeptDirectory fresh;
  if (!readListing(dir, &fresh)) return nullptr;
  KeptDirectory& slot = directories[DirectoryId{fresh.device, fresh.inode}];
  slot = std::move(fresh);
  return &slot;
}

// Splits off where the path starts: the host directory of its drive, the root, or
// the current directory (empty).
Status findBase(std::string_view dosPath, const DosPathResolver::Environment& environment,
                std::string* base, std::string_view* rest) {
  char letter = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath[0] : '\0';
  if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
    std::string drive = dosUpper(std::string_view(&letter, 1));
    std::string variable = "KORVANE_DRIVE_" + drive;
    const char* root = environment(variable.c_str());
    if (root == nullptr || *root == '\0') {
      return Status::Failure(std::string(dosPath) + ": drive " + drive +
                             ": is not mapped (" + variable + " is not set)");
    }
    *base = root;
    while (base->size() > 1 && base->back() == '/') base->pop_back();
    *rest = dosPath.substr(2);
  } else {
    *base = !dosPath.empty() && isSeparator(dosPath[0]) ? "/" : "";
    *rest = dosPath;
  }
  return Status::Ok();
}

std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// A directory as a lookup in it found it.
struct DirectoryStamp {
  std::string path;  // as resolve() built it; "." for the current directory
  DirectoryId id;
  timespec mtime = {};
};

// What the lookup of one component found.
struct ComponentLookup {
  bool exists = false;
  // The spelling as given named the entry: that holds whatever else its directory
  // gains or loses, as long as the entry is there.
  bool exact = false;
  // Otherwise the directory whose listing gave the answer; an empty path when its
  // status could not be taken.
  DirectoryStamp searched;
  struct stat status {};  // the entry's lstat, when a lookup took it (st_mode not 0)
};

// What the directory part of a DOS path resolved to, and what that relied on.
struct KeptPrefix {
  std::string host;  // as resolve() builds it
  // Every directory whose listing gave a component's spelling: while none has changed,
  // each of those lookups would give the same answer again.
  std::vector<DirectoryStamp> searched;
  // Some component was found under the spelling given; while `host` is still a
  // directory, each of those is still there.
  bool exactParts = false;
  std::int64_t resolvedAt = 0;  // CLOCK_REALTIME_COARSE, taken before the lookups
};

// Resolved directory parts are few (the area, the listing's directory); the bound only
// keeps a program that walks many from growing without end.
constexpr std::size_t kMaxKeptPrefixes = 256;

// The key of a removed spelling: the directory and the upper-cased name.
struct RemovedKey {
  DirectoryId directory;
  std::string upper;
  bool operator==(const RemovedKey&) const = default;
};

struct RemovedKeyHash {
  std::size_t operator()(const RemovedKey& key) const {
    return DirectoryIdHash()(key.directory) ^ std::hash<std::string>()(key.upper);
  }
};

bool isDirectory(const std::string& path) {
  struct stat now;
  return stat(path.c_str(), &now) == 0 && S_ISDIR(now.st_mode);
}

// Whether a stamp still describes its directory, so that the lookups made in it would
// find what they found.
bool stampHolds(const DirectoryStamp& stamp, std::int64_t resolvedAt) {
  struct stat now;
  if (stat(stamp.path.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return false;
  return idOf(now) == stamp.id && sameTime(now.st_mtim, stamp.mtime) &&
         settled(stamp.mtime, resolvedAt);
}

// The lookups of one resolver: directory listings, resolved directory parts and the
// spellings of removed entries.
class Lookups {
 public:
  // Resolves the directory components `dirs` below `*host` (the base) in place; false
  // when one of them names nothing, so that nothing below it is looked up.
  bool resolveDirectory(const std::vector<std::string_view>& dirs, std::string* host);
  // Looks `component`, the end of `*host` from `dirLength` on, up in the directory
  // before it and puts the spelling found in its place.
  ComponentLookup lookUpComponent(std::string* host, std::size_t dirLength,
                                  std::string_view component);
  void noteChange(const std::string& hostPath, bool created);

 private:
  const KeptPrefix* keptPrefix(const std::string& key);

  Directories directories_;
  // Keyed by the base of the path, a NUL, and the directory components as given.
  std::unordered_map<std::string, KeptPrefix> prefixes_;
  // The spellings of the entries this layer removed: a file that is removed and made
  // again under its DOS name (the listing, when it is rebuilt) keeps the spelling it
  // had on disk.
  std::unordered_map<RemovedKey, std::string, RemovedKeyHash> removedSpellings_;
};

const KeptPrefix* Lookups::keptPrefix(const std::string& key) {
  auto kept = prefixes_.find(key);
  if (kept == prefixes_.end()) return nullptr;
  bool holds = !kept->second.exactParts || isDirectory(kept->second.host);
  for (const DirectoryStamp& stamp : kept->second.searched) {
    holds = holds && stampHolds(stamp, kept->second.resolvedAt);
  }
  if (!holds) {
    prefixes_.erase(kept);
    return nullptr;
  }
  return &kept->second;
}

bool Lookups::resolveDirectory(const std::vector<std::string_view>& dirs,
                               std::string* host) {
  if (dirs.empty()) return true;
  std::string key = *host;
  key += '\0';
  for (std::string_view dir : dirs) key.append(dir).append("/");
  if (const KeptPrefix* kept = keptPrefix(key)) {
    *host = kept->host;
    return true;
  }
  KeptPrefix fresh;
  fresh.resolvedAt = clockNanos(CLOCK_REALTIME_COARSE);
  bool keepable = true;
  bool lookUp = true;
  for (std::string_view component : dirs) {
    if (!host->empty() && host->back() != '/') *host += '/';
    std::size_t dirLength = host->size();
    *host += component;
    // "." and ".." are walked by the host as they stand; nothing is looked up.
    if (!lookUp || component == "." || component == "..") continue;
    ComponentLookup found = lookUpComponent(host, dirLength, component);
    lookUp = found.exists;
    if (found.exact) {
      fresh.exactParts = true;
    } else {
      keepable = keepable && !found.searched.path.empty();
      fresh.searched.push_back(std::move(found.searched));
    }
  }
  if (lookUp && keepable) {
    if (prefixes_.size() >= kMaxKeptPrefixes) prefixes_.clear();
    fresh.host = *host;
    prefixes_[key] = std::move(fresh);
  }
  return lookUp;
}

ComponentLookup Lookups::lookUpComponent(std::string* host, std::size_t dirLength,
                                         std::string_view component) {
  ComponentLookup result;
  if (component == "." || component == "..") {
    result.exists = result.exact = true;
    return result;
  }
  // The exact spelling wins whatever else the directory holds, and costs no read.
  if (lstat(host->c_str(), &result.status) == 0) {
    result.exists = result.exact = true;
    return result;
  }
  result.status = {};
  if (errno != ENOENT) return result;
  std::string dir = directoryPath(std::string_view(*host).substr(0, dirLength));
  struct stat dirStatus;
  bool dirFound = false;
  const KeptDirectory* kept = freshListing(directories_, dir, &dirStatus, &dirFound);
  std::string upper = dosUpper(component);
  std::optional<std::string> spelling;
  if (kept != nullptr) spelling = chosenSpelling(*kept, upper);
  result.exists = spelling.has_value();
  if (!spelling && dirFound) {
    auto removed = removedSpellings_.find(RemovedKey{idOf(dirStatus), upper});
    if (removed != removedSpellings_.end()) spelling = removed->second;
  }
  if (spelling) host->replace(dirLength, std::string::npos, *spelling);
  if (dirFound) result.searched = {dir, idOf(dirStatus), dirStatus.st_mtim};
  return result;
}

void Lookups::noteChange(const std::string& hostPath, bool created) {
  std::size_t slash = hostPath.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = hostPath.substr(nameStart);
  if (name.empty() || name == "." || name == "..") return;
  struct stat now;
  std::string dirPath = directoryPath(std::string_view(hostPath).substr(0, nameStart));
  if (stat(dirPath.c_str(), &now) != 0) return;
  RemovedKey key{idOf(now), dosUpper(name)};
  if (created) {
    removedSpellings_.erase(key);
  } else {
    removedSpellings_[key] = name;
  }
  auto kept = directories_.find(idOf(now));
  if (kept == directories_.end()) return;
  KeptDirectory& dir = kept->second;
  bool changed = created ? addSpelling(dir, name) : removeSpelling(dir, name);
  if (!changed) return;
  dir.mtime = now.st_mtim;
  if (dir.confirmBy == 0) {
    dir.confirmBy = clockNanos(CLOCK_MONOTONIC_COARSE) + kConfirmOwnChangesNanos;
  }
}

}  // namespace

struct DosPathResolver::Cache {
  Lookups lookups;
};

DosPathResolver::DosPathResolver()
    : DosPathResolver([](const char* name) -> const char* { return std::getenv(name); }) {
}

DosPathResolver::DosPathResolver(Environment environment)
    : environment_(std::move(environment)), cache_(std::make_unique<Cache>()) {}

DosPathResolver::~DosPathResolver() = default;

Status DosPathResolver::resolve(std::string_view dosPath, std::string* hostPath) {
  return resolveEntry(dosPath, hostPath, nullptr);
}

Status DosPathResolver::resolveEntry(std::string_view dosPath, std::string* hostPath,
                                     Entry* entry) {
  if (entry != nullptr) *entry = Entry{};
  std::string host;
  std::string_view rest;
  Status s = findBase(dosPath, environment_, &host, &rest);
  if (!s.ok()) return s;
  std::vector<std::string_view> components = componentsOf(rest);
  if (!components.empty()) {
    std::string_view leaf = components.back();
    components.pop_back();
    // Once a component names nothing, nothing below it exists either.
    bool lookUp = cache_->lookups.resolveDirectory(components, &host);
    if (!host.empty() && host.back() != '/') host += '/';
    std::size_t dirLength = host.size();
    host += leaf;
    if (lookUp) {
      ComponentLookup found = cache_->lookups.lookUpComponent(&host, dirLength, leaf);
      if (entry != nullptr) {
        entry->known = !found.exists || found.status.st_mode != 0;
        entry->exists = found.exists;
        entry->status = found.status;
      }
    } else if (entry != nullptr) {
      entry->known = true;  // its directory does not exist
    }
  }
  *hostPath = host.empty() ? std::string(".") : std::move(host);
  return Status::Ok();
}

void DosPathResolver::noteCreated(const std::string& hostPath) {
  cache_->lookups.noteChange(hostPath, true);
}

void DosPathResolver::noteRemoved(const std::string& hostPath) {
  cache_->lookups.noteChange(hostPath, false);
}

}  // namespace korvane
