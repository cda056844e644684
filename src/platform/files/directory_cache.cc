#include "platform/files/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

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

std::int64_t nanosOf(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t clockNanos(clockid_t clock) {
  timespec now = {};
  clock_gettime(clock, &now);
  return nanosOf(now);
}

// `hostPath` without its last component, as a path to open: "." when it has none.
std::string directoryPart(const std::string& hostPath, std::size_t nameStart) {
  return nameStart == 0 ? std::string(".") : hostPath.substr(0, nameStart);
}

}  // namespace

DirectoryId idOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

std::int64_t fileClockNow() { return clockNanos(CLOCK_REALTIME_COARSE); }

std::int64_t monotonicNow() { return clockNanos(CLOCK_MONOTONIC_COARSE); }

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool settled(const timespec& mtime, std::int64_t lookedAt) {
  std::int64_t margin = mtime.tv_nsec == 0 ? kWholeSecondSettleNanos : kSettleNanos;
  return nanosOf(mtime) + margin <= lookedAt;
}

std::size_t DirectoryCache::IdHash::operator()(const DirectoryId& id) const {
  return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 +
                                    static_cast<std::uint64_t>(id.device));
}

std::size_t DirectoryCache::RemovedKeyHash::operator()(const RemovedKey& key) const {
  return IdHash()(key.directory) ^ std::hash<std::string>()(key.upper);
}

// Whether the listing still tells the truth about the directory `now` describes.
bool DirectoryCache::stillTrue(const Listing& kept, const struct stat& now) {
  if (!(kept.id == idOf(now))) return false;
  if (!sameTime(kept.mtime, now.st_mtim)) return false;
  if (kept.confirmBy != 0) return monotonicNow() < kept.confirmBy;
  return settled(kept.mtime, kept.readAt);
}

namespace {

constexpr std::size_t kFirstSlotCount = 64;
// Bytes of names a listing may hold: positions are 31 bits, and a name of up to 255
// bytes always fits below the bound.
constexpr std::size_t kMostNameBytes = 0x7FFF'0000u;

// A name's hash over its upper-cased bytes, eight at a time, so that every spelling
// of a name lands in the same slot without being copied.
std::size_t foldedHash(std::string_view name) {
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ name.size();
  while (!name.empty()) {
    std::uint64_t word = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), sizeof word);
    for (std::size_t i = 0; i < n; ++i) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(dosUpper(name[i])))
              << (8 * i);
    }
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
    name.remove_prefix(n);
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Whether `spelling` upper-cased is `upper`.
bool spells(std::string_view spelling, std::string_view upper) {
  if (spelling.size() != upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (dosUpper(spelling[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view DirectoryCache::nameAt(const Listing& kept, std::uint32_t slot) {
  std::size_t at = (slot & ~kGone) - 1;
  auto length = static_cast<unsigned char>(kept.names[at]);
  return std::string_view(kept.names).substr(at + 1, length);
}

std::size_t DirectoryCache::slotOf(const Listing& kept, std::string_view upper) {
  std::size_t mask = kept.slots.size() - 1;
  for (std::size_t slot = foldedHash(upper) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = kept.slots[slot];
    if (held == 0 || spells(nameAt(kept, held), upper)) return slot;
  }
}

std::uint32_t DirectoryCache::store(Listing& kept, std::string_view name) {
  std::uint32_t at = static_cast<std::uint32_t>(kept.names.size()) + 1;
  kept.names.push_back(static_cast<char>(name.size()));
  kept.names.append(name);
  return at;
}

// Makes the table twice as large, or as large as it is when the names that are gone
// and the bytes no slot points at make up much of it; either way only the names the
// directory holds now are kept, end to end again.
void DirectoryCache::grow(Listing& kept) {
  std::size_t present = 0;
  for (std::uint32_t held : kept.slots) present += held != 0 && (held & kGone) == 0;
  std::size_t count = std::max(kFirstSlotCount, kept.slots.size());
  if (2 * present >= kept.usedSlots && !kept.slots.empty()) count *= 2;
  while (2 * (present + 1) > count) count *= 2;
  Listing fresh;
  fresh.slots.assign(count, 0);
  fresh.names.reserve(kept.names.size());
  for (std::uint32_t held : kept.slots) {
    if (held == 0 || (held & kGone) != 0) continue;
    std::string_view name = nameAt(kept, held);
    std::size_t mask = count - 1;
    std::size_t slot = foldedHash(name) & mask;
    while (fresh.slots[slot] != 0) slot = (slot + 1) & mask;
    fresh.slots[slot] = store(fresh, name);
  }
  kept.names = std::move(fresh.names);
  kept.slots = std::move(fresh.slots);
  kept.usedSlots = present;
  kept.strayBytes = 0;
}

// True when the spelling was not kept before.
bool DirectoryCache::addSpelling(Listing& kept, std::string_view name) {
  if (2 * (kept.usedSlots + 1) > kept.slots.size() ||
      kept.strayBytes > kept.names.size() / 2 + 4096) {
    grow(kept);
  }
  std::string upper = dosUpper(name);
  std::size_t slot = slotOf(kept, upper);
  std::uint32_t held = kept.slots[slot];
  if (held == 0) {
    kept.slots[slot] = store(kept, name);
    ++kept.usedSlots;
    return true;
  }
  std::string_view first = nameAt(kept, held);
  if ((held & kGone) != 0) {
    // No spelling of it is there now, so it has no further ones either.
    if (first == name) {
      kept.slots[slot] = held & ~kGone;
    } else {
      kept.strayBytes += 1 + first.size();
      kept.slots[slot] = store(kept, name);
    }
    return true;
  }
  if (first == name) return false;
  std::string later(name);
  if (name < first) {
    later = std::string(first);
    kept.strayBytes += 1 + first.size();
    kept.slots[slot] = store(kept, name);
  }
  std::vector<std::string>& further = kept.furtherSpellings[upper];
  auto at = std::lower_bound(further.begin(), further.end(), later);
  if (at != further.end() && *at == later) return false;
  further.insert(at, std::move(later));
  return true;
}

// True when the spelling was kept.
bool DirectoryCache::removeSpelling(Listing& kept, std::string_view name) {
  if (kept.slots.empty()) return false;
  std::string upper = dosUpper(name);
  std::size_t slot = slotOf(kept, upper);
  std::uint32_t held = kept.slots[slot];
  if (held == 0 || (held & kGone) != 0) return false;
  auto further = kept.furtherSpellings.find(upper);
  if (nameAt(kept, held) == name) {
    if (further == kept.furtherSpellings.end()) {
      // Its bytes stay, for the name made again (the layer's scratch files are).
      kept.slots[slot] = held | kGone;
      return true;
    }
    kept.strayBytes += 1 + name.size();
    kept.slots[slot] = store(kept, further->second.front());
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

Status DirectoryCache::readDirectory(const std::string& dir, Listing* kept) {
  // The moment is taken before anything is read: a change from then on stamps the
  // directory no earlier than this.
  kept->readAt = fileClockNow();
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return Status::FromErrno("listing", dir, errno);
  struct stat st;
  Status s;
  if (fstat(dirfd(stream), &st) != 0) {
    s = Status::FromErrno("listing", dir, errno);
  } else {
    kept->id = idOf(st);
    kept->mtime = st.st_mtim;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (kept->names.size() >= kMostNameBytes) {
        s = Status::Failure("listing " + dir + ": more names than can be kept");
        break;
      }
      addSpelling(*kept, name);
      errno = 0;
    }
    if (s.ok() && errno != 0) s = Status::FromErrno("listing", dir, errno);
  }
  closedir(stream);
  return s;
}

// The kept listing of directory `dir`, read again when it may no longer be true;
// nullptr when the directory cannot be read. `*now` is the directory's status, valid
// when `*found` (the listing may still fail to be read).
const DirectoryCache::Listing* DirectoryCache::freshListing(const std::string& dir,
                                                            struct stat* now,
                                                            bool* found) {
  *found = stat(dir.c_str(), now) == 0 && S_ISDIR(now->st_mode);
  if (!*found) return nullptr;
  auto kept = listings_.find(idOf(*now));
  if (kept != listings_.end() && stillTrue(kept->second, *now)) return &kept->second;
  if (kept != listings_.end()) listings_.erase(kept);
  Listing fresh;
  if (Status s = readDirectory(dir, &fresh); !s.ok()) {
    s.dropBecause(
        "a directory that cannot be read lends no spellings: a name in it is "
        "taken as it is written, and what is done with it meets the failure");
    return nullptr;
  }
  Listing& slot = listings_[fresh.id];
  slot = std::move(fresh);
  return &slot;
}

std::optional<std::string_view> DirectoryCache::firstSpelling(const Listing& kept,
                                                              std::string_view upper) {
  if (kept.slots.empty()) return std::nullopt;
  std::uint32_t held = kept.slots[slotOf(kept, upper)];
  if (held == 0 || (held & kGone) != 0) return std::nullopt;
  return nameAt(kept, held);
}

std::optional<std::vector<std::string>> DirectoryCache::spellings(
    const std::string& dir, const std::string& upper) {
  struct stat now;
  bool found = false;
  const Listing* kept = freshListing(dir, &now, &found);
  if (kept == nullptr) return std::nullopt;
  std::vector<std::string> names;
  std::optional<std::string_view> first = firstSpelling(*kept, upper);
  if (!first) return names;
  // The first spelling is the least in byte order, and the further ones are kept
  // sorted.
  names.emplace_back(*first);
  auto further = kept->furtherSpellings.find(upper);
  if (further != kept->furtherSpellings.end()) {
    names.insert(names.end(), further->second.begin(), further->second.end());
  }
  return names;
}

// Spellings of one name differ only in letter case, and at the first letter where two
// differ the upper-case one has the smaller byte, so the upper-case spelling, when
// there is one, is also the first in byte order: the one DOS picks.
DirectoryCache::Found DirectoryCache::find(const std::string& dir,
                                           const std::string& upper) {
  Found found;
  const Listing* kept = freshListing(dir, &found.directory, &found.directoryFound);
  if (kept != nullptr) {
    if (std::optional<std::string_view> first = firstSpelling(*kept, upper)) {
      found.spelling = std::string(*first);
    }
  }
  found.exists = found.spelling.has_value();
  if (!found.spelling && found.directoryFound) {
    auto removed = removedSpellings_.find(RemovedKey{idOf(found.directory), upper});
    if (removed != removedSpellings_.end()) found.spelling = removed->second;
  }
  return found;
}

void DirectoryCache::noteChange(const std::string& hostPath, bool created) {
  std::size_t slash = hostPath.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = hostPath.substr(nameStart);
  if (name.empty() || name == "." || name == "..") return;
  struct stat now;
  if (stat(directoryPart(hostPath, nameStart).c_str(), &now) != 0) return;
  RemovedKey key{idOf(now), dosUpper(name)};
  if (created) {
    removedSpellings_.erase(key);
  } else {
    removedSpellings_[key] = name;
  }
  auto kept = listings_.find(idOf(now));
  if (kept == listings_.end()) return;
  Listing& dir = kept->second;
  if (dir.names.size() >= kMostNameBytes) {
    listings_.erase(kept);  // read again when next asked, if it can be
    return;
  }
  bool changed = created ? addSpelling(dir, name) : removeSpelling(dir, name);
  if (!changed) return;
  dir.mtime = now.st_mtim;
  if (dir.confirmBy == 0) {
    dir.confirmBy = monotonicNow() + kConfirmOwnChangesNanos;
  }
}

}  // namespace korvane
