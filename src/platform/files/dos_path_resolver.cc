#include "platform/files/dos_path_resolver.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/dos_case.h"

namespace korvane {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// `prefix` is a host directory as resolve() builds it: empty for the current
// directory, otherwise ending with "/" (or the root of a drive).
std::string directoryPath(std::string_view prefix) {
  return prefix.empty() ? std::string(".") : std::string(prefix);
}

// Splits off where the path starts: the host directory of its drive, the root, or
// the current directory (empty).
Status findBase(std::string_view dosPath, const DosPathResolver::Environment& environment,
                std::string* base, std::string_view* rest) {
  char letter = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath[0] : '\0';
  if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
    std::string drive = dosUpper(std::string_view(&letter, 1));
    std::string variable = driveVariable(letter);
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
  std::int64_t checkedAt = 0;   // monotonicNow, when last found to hold
};

// Resolved directory parts are few (the area, the listing's directory); the bound only
// keeps a program that walks many from growing without end.
constexpr std::size_t kMaxKeptPrefixes = 256;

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

}  // namespace

// What the lookup of one component found.
struct DosPathResolver::ComponentLookup {
  bool exists = false;
  // The spelling as given named the entry: that holds whatever else its directory
  // gains or loses, as long as the entry is there.
  bool exact = false;
  // Otherwise the directory whose listing gave the answer; an empty path when its
  // status could not be taken.
  DirectoryStamp searched;
  struct stat status {};  // the entry's lstat, when a lookup took it (st_mode not 0)
};

// The directory parts of paths resolved before, each kept while what it relied on
// still holds.
class DosPathResolver::ResolvedPrefixes {
 public:
  explicit ResolvedPrefixes(std::chrono::milliseconds recheck)
      : recheckNanos_(std::chrono::nanoseconds(recheck).count()) {}

  // The kept resolution of `key`, or null when there is none or it may have changed.
  // An absolute one checked less than the recheck time ago is taken as it is; a
  // relative one always looks again, as it holds only while the current directory
  // stays the same.
  const KeptPrefix* find(const std::string& key) {
    auto kept = kept_.find(key);
    if (kept == kept_.end()) return nullptr;
    std::int64_t now = monotonicNow();
    bool absolute = key.front() != '\0';
    if (absolute && now - kept->second.checkedAt < recheckNanos_) return &kept->second;
    bool holds = !kept->second.exactParts || isDirectory(kept->second.host);
    for (const DirectoryStamp& stamp : kept->second.searched) {
      holds = holds && stampHolds(stamp, kept->second.resolvedAt);
    }
    if (!holds) {
      kept_.erase(kept);
      return nullptr;
    }
    kept->second.checkedAt = now;
    return &kept->second;
  }

  void keep(const std::string& key, KeptPrefix prefix) {
    if (kept_.size() >= kMaxKeptPrefixes) kept_.clear();
    prefix.checkedAt = monotonicNow();
    kept_[key] = std::move(prefix);
  }

 private:
  std::int64_t recheckNanos_;
  // Keyed by the base of the path, a NUL, and the directory components as given.
  std::unordered_map<std::string, KeptPrefix> kept_;
};

namespace {

// The key of kept prefixes: the base of the path, a NUL, the directory components as
// given.
std::string prefixKey(const std::string& base,
                      const std::vector<std::string_view>& dirs) {
  std::string key = base;
  key += '\0';
  for (std::string_view dir : dirs) key.append(dir).append("/");
  return key;
}

}  // namespace

bool DosPathResolver::resolveDirectory(const std::vector<std::string_view>& dirs,
                                       std::string* host) {
  if (dirs.empty()) return true;
  std::string key = prefixKey(*host, dirs);
  if (const KeptPrefix* kept = prefixes_->find(key)) {
    *host = kept->host;
    return true;
  }
  KeptPrefix fresh;
  fresh.resolvedAt = fileClockNow();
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
    fresh.host = *host;
    prefixes_->keep(key, std::move(fresh));
  }
  return lookUp;
}

DosPathResolver::ComponentLookup DosPathResolver::lookUpComponent(
    std::string* host, std::size_t dirLength, std::string_view component) {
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
  DirectoryCache::Found found = directories_.find(dir, dosUpper(component));
  result.exists = found.exists;
  if (found.spelling) host->replace(dirLength, std::string::npos, *found.spelling);
  if (found.directoryFound) {
    result.searched = {dir, idOf(found.directory), found.directory.st_mtim};
  }
  return result;
}

std::optional<std::vector<std::string>> DosPathResolver::spellingsIn(
    const std::string& hostDir, const std::string& upper) {
  return directories_.spellings(directoryPath(hostDir), upper);
}

DosPathResolver::DosPathResolver()
    : DosPathResolver([](const char* name) -> const char* { return std::getenv(name); }) {
}

DosPathResolver::DosPathResolver(Environment environment,
                                 std::chrono::milliseconds prefixRecheck)
    : environment_(std::move(environment)),
      prefixes_(std::make_unique<ResolvedPrefixes>(prefixRecheck)) {}

DosPathResolver::~DosPathResolver() = default;

Status DosPathResolver::resolve(std::string_view dosPath, std::string* hostPath) {
  return resolveEntry(dosPath, hostPath, nullptr);
}

Status DosPathResolver::split(std::string_view dosPath, std::string* host,
                              std::vector<std::string_view>* components) {
  std::string_view rest;
  Status s = findBase(dosPath, environment_, host, &rest);
  if (s.ok()) *components = componentsOf(rest);
  return s;
}

void DosPathResolver::resolveLeaf(std::string_view leaf, bool lookUp, std::string* host,
                                  Entry* entry) {
  if (!host->empty() && host->back() != '/') *host += '/';
  std::size_t dirLength = host->size();
  *host += leaf;
  if (lookUp) {
    ComponentLookup found = lookUpComponent(host, dirLength, leaf);
    if (entry != nullptr) {
      entry->known = !found.exists || found.status.st_mode != 0;
      entry->exists = found.exists;
      entry->status = found.status;
    }
  } else if (entry != nullptr) {
    entry->known = true;  // its directory does not exist
  }
}

Status DosPathResolver::resolveEntry(std::string_view dosPath, std::string* hostPath,
                                     Entry* entry) {
  if (entry != nullptr) *entry = Entry{};
  std::string host;
  std::vector<std::string_view> components;
  Status s = split(dosPath, &host, &components);
  if (!s.ok()) return s;
  if (!components.empty()) {
    std::string_view leaf = components.back();
    components.pop_back();
    // Once a component names nothing, nothing below it exists either.
    bool lookUp = resolveDirectory(components, &host);
    resolveLeaf(leaf, lookUp, &host, entry);
  }
  *hostPath = host.empty() ? std::string(".") : std::move(host);
  return Status::Ok();
}

Status DosPathResolver::resolveFolder(std::string_view dosPath, std::string* hostFolder) {
  std::string host;
  std::vector<std::string_view> components;
  Status s = split(dosPath, &host, &components);
  if (!s.ok()) return s;
  if (!components.empty()) {
    components.pop_back();
    resolveDirectory(components, &host);
  }
  *hostFolder = host.empty() ? std::string(".") : std::move(host);
  return Status::Ok();
}

namespace {

// Whether `name` is one component that resolveEntryIn may put below its directory as
// resolveEntry would find it at the end of the joined path.
bool isOneComponent(std::string_view directory, std::string_view name) {
  return !name.empty() && !directory.empty() && isSeparator(directory.back()) &&
         std::none_of(name.begin(), name.end(), isSeparator) && name != "." &&
         name != "..";
}

}  // namespace

Status DosPathResolver::resolveDirectoryOf(std::string_view directory, std::string* host,
                                           bool* lookUp) {
  std::string_view rest;
  Status s = findBase(directory, environment_, host, &rest);
  if (!s.ok()) return s;
  if (directory != lastDirectory_ || *host != lastBase_) {
    lastDirectory_ = directory;
    lastBase_ = *host;
    lastKey_ = prefixKey(*host, componentsOf(rest));
  }
  if (const KeptPrefix* kept = prefixes_->find(lastKey_)) {
    *host = kept->host;
    *lookUp = true;
  } else {
    *lookUp = resolveDirectory(componentsOf(rest), host);
  }
  return Status::Ok();
}

Status DosPathResolver::entryIn(std::string_view directory, std::string_view name,
                                bool lookAtName, std::string* hostPath, Entry* entry) {
  if (!isOneComponent(directory, name)) {
    return resolveEntry(std::string(directory) + std::string(name), hostPath, entry);
  }
  if (entry != nullptr) *entry = Entry{};
  std::string host;
  bool lookUp = false;
  if (!resolveDirectoryOf(directory, &host, &lookUp).ok()) {
    // The failure names the whole path.
    return resolveEntry(std::string(directory) + std::string(name), hostPath, entry);
  }
  resolveLeaf(name, lookUp && lookAtName, &host, entry);
  *hostPath = std::move(host);
  return Status::Ok();
}

Status DosPathResolver::resolveEntryIn(std::string_view directory, std::string_view name,
                                       std::string* hostPath, Entry* entry) {
  return entryIn(directory, name, true, hostPath, entry);
}

Status DosPathResolver::spellIn(std::string_view directory, std::string_view name,
                                std::string* hostPath) {
  return entryIn(directory, name, false, hostPath, nullptr);
}

std::string driveVariable(char letter) {
  return "KORVANE_DRIVE_" + std::string(1, dosUpper(letter));
}

std::string pathInMessages(std::string_view dosPath, std::string_view hostPath) {
  std::string name(dosPath);
  if (hostPath != dosPath) name.append(" (").append(hostPath).append(")");
  return name;
}

void DosPathResolver::noteCreated(const std::string& hostPath) {
  directories_.noteChange(hostPath, true);
}

void DosPathResolver::noteRemoved(const std::string& hostPath) {
  directories_.noteChange(hostPath, false);
}

}  // namespace korvane
