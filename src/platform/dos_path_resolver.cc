#include "platform/dos_path_resolver.h"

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
  // Upper-cased name -> every spelling of it in the directory, in byte order.
  std::unordered_map<std::string, std::vector<std::string>> spellings;
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime = {};
  std::int64_t readAt = 0;     // CLOCK_REALTIME_COARSE
  std::int64_t confirmBy = 0;  // CLOCK_MONOTONIC_COARSE; 0 while no own change is kept
};

using Directories = std::unordered_map<std::string, KeptDirectory>;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string upperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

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
  std::vector<std::string>& names = kept.spellings[upperName(name)];
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) return false;
  names.insert(at, name);
  return true;
}

// True when the spelling was kept.
bool removeSpelling(KeptDirectory& kept, const std::string& name) {
  auto entry = kept.spellings.find(upperName(name));
  if (entry == kept.spellings.end()) return false;
  std::vector<std::string>& names = entry->second;
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) return false;
  names.erase(at);
  if (names.empty()) kept.spellings.erase(entry);
  return true;
}

// The entry DOS would pick for `upper`: the one in upper case, else the first in byte
// order. Spellings of one name differ only in letter case, and at the first letter
// where two differ the upper-case one has the smaller byte, so the upper-case spelling,
// when there is one, is also the first in byte order.
std::optional<std::string> chosenSpelling(const KeptDirectory& kept,
                                          const std::string& upper) {
  auto entry = kept.spellings.find(upper);
  if (entry == kept.spellings.end()) return std::nullopt;
  return entry->second.front();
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
// directory, otherwise ending with "/". Empty when the current directory has no name
// (it was removed).
std::string absoluteDirectory(std::string_view prefix) {
  std::string dir;
  if (!prefix.empty() && prefix.front() == '/') {
    dir = prefix;
  } else {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return std::string();
    dir = cwd;
    std::free(cwd);
    if (!prefix.empty()) {
      if (dir.back() != '/') dir += '/';
      dir += prefix;
    }
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The kept listing of `dir`, read again when it may no longer be true; nullptr when
// the directory cannot be read.
const KeptDirectory* freshListing(Directories& directories, const std::string& dir) {
  auto kept = directories.find(dir);
  struct stat now;
  if (stat(dir.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) {
    if (kept != directories.end()) directories.erase(kept);
    return nullptr;
  }
  if (kept != directories.end() && stillTrue(kept->second, now)) return &kept->second;
  KeptDirectory fresh;
  if (!readListing(dir, &fresh)) {
    if (kept != directories.end()) directories.erase(kept);
    return nullptr;
  }
  KeptDirectory& slot = directories[dir];
  slot = std::move(fresh);
  return &slot;
}

// The spelling of the entry in directory `prefix` that matches `component` without
// regard to case, when there is one.
std::optional<std::string> findFolded(Directories& directories, const std::string& prefix,
                                      std::string_view component) {
  std::string upper = upperName(component);
  std::string dir = absoluteDirectory(prefix);
  if (dir.empty()) {
    KeptDirectory once;
    if (!readListing(prefix.empty() ? std::string(".") : prefix, &once)) {
      return std::nullopt;
    }
    return chosenSpelling(once, upper);
  }
  const KeptDirectory* kept = freshListing(directories, dir);
  if (kept == nullptr) return std::nullopt;
  return chosenSpelling(*kept, upper);
}

// Splits off where the path starts: the host directory of its drive, the root, or
// the current directory (empty).
Status findBase(std::string_view dosPath, const DosPathResolver::Environment& environment,
                std::string* base, std::string_view* rest) {
  char letter = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath[0] : '\0';
  if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
    std::string drive = upperName(std::string_view(&letter, 1));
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

void noteChange(Directories& directories, const std::string& hostPath, bool created) {
  std::size_t slash = hostPath.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = hostPath.substr(nameStart);
  if (name.empty() || name == "." || name == "..") return;
  auto kept = directories.find(absoluteDirectory(hostPath.substr(0, nameStart)));
  if (kept == directories.end()) return;
  KeptDirectory& dir = kept->second;
  bool changed = created ? addSpelling(dir, name) : removeSpelling(dir, name);
  if (!changed) return;
  struct stat now;
  if (stat(kept->first.c_str(), &now) != 0 || now.st_dev != dir.device ||
      now.st_ino != dir.inode) {
    directories.erase(kept);
    return;
  }
  dir.mtime = now.st_mtim;
  if (dir.confirmBy == 0) {
    dir.confirmBy = clockNanos(CLOCK_MONOTONIC_COARSE) + kConfirmOwnChangesNanos;
  }
}

}  // namespace

struct DosPathResolver::Cache {
  // Keyed by the directory's absolute host path.
  Directories directories;
  // The spellings of the entries this layer removed, keyed by the absolute directory
  // and the upper-cased name: a file that is removed and made again under its DOS name
  // (the listing, when it is rebuilt) keeps the spelling it had on disk.
  std::unordered_map<std::string, std::string> removedSpellings;
};

namespace {

// The key of removedSpellings for an entry of directory `prefix`, or "" when the
// directory cannot be made absolute.
std::string removedKey(std::string_view prefix, std::string_view name) {
  std::string dir = absoluteDirectory(prefix);
  return dir.empty() ? dir : dir + "/" + upperName(name);
}

std::string removedKeyOf(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return removedKey("", hostPath);
  return removedKey(hostPath.substr(0, slash + 1), hostPath.substr(slash + 1));
}

}  // namespace

DosPathResolver::DosPathResolver()
    : DosPathResolver([](const char* name) -> const char* { return std::getenv(name); }) {
}

DosPathResolver::DosPathResolver(Environment environment)
    : environment_(std::move(environment)), cache_(std::make_unique<Cache>()) {}

DosPathResolver::~DosPathResolver() = default;

Status DosPathResolver::resolve(std::string_view dosPath, std::string* hostPath) {
  std::string host;
  std::string_view rest;
  Status s = findBase(dosPath, environment_, &host, &rest);
  if (!s.ok()) return s;
  // Once a component names nothing, nothing below it exists either.
  bool lookUp = true;
  for (std::string_view component : componentsOf(rest)) {
    if (!host.empty() && host.back() != '/') host += '/';
    std::size_t dirLength = host.size();
    host += component;
    if (!lookUp || component == "." || component == "..") continue;
    // The exact spelling wins whatever else the directory holds, and costs no read.
    struct stat st;
    if (lstat(host.c_str(), &st) == 0) continue;
    if (errno != ENOENT) {
      lookUp = false;
      continue;
    }
    std::optional<std::string> spelling =
        findFolded(cache_->directories, host.substr(0, dirLength), component);
    if (!spelling) {
      auto removed = cache_->removedSpellings.find(
          removedKey(host.substr(0, dirLength), component));
      if (removed != cache_->removedSpellings.end()) spelling = removed->second;
      lookUp = false;
    }
    if (spelling) host.replace(dirLength, std::string::npos, *spelling);
  }
  *hostPath = host.empty() ? std::string(".") : std::move(host);
  return Status::Ok();
}

void DosPathResolver::noteCreated(const std::string& hostPath) {
  noteChange(cache_->directories, hostPath, true);
  cache_->removedSpellings.erase(removedKeyOf(hostPath));
}

void DosPathResolver::noteRemoved(const std::string& hostPath) {
  noteChange(cache_->directories, hostPath, false);
  std::string key = removedKeyOf(hostPath);
  std::size_t slash = hostPath.rfind('/');
  if (!key.empty()) cache_->removedSpellings[key] = hostPath.substr(slash + 1);
}

}  // namespace korvane
