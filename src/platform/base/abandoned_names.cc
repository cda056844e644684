#include "platform/base/abandoned_names.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/base/each_entry.h"
#include "platform/base/tool_directories.h"

namespace korvane {
namespace {

constexpr std::size_t kRandomDigits = 16;
constexpr std::size_t kMaxProcessIdDigits = 10;

// 64 bits no other run can guess: from the kernel, or else from the time, the process
// and a counter (a name taken already is passed over by the exclusive create anyway).
std::uint64_t randomBits() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits) return bits;
  static std::atomic<std::uint64_t> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  bits = static_cast<std::uint64_t>(now) ^
         (static_cast<std::uint64_t>(::getpid()) << 40) ^
         (++counter * 0x9e3779b97f4a7c15ULL);
  return bits;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether no process holds the write lock on the open file `fd`: a read lock is taken
// in its place and kept until `fd` closes, so that the maker, were it still making
// it, cannot take its own lock meanwhile.
bool lockIsFree(int fd) {
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The entry `name` of `directoryFd` when it is a regular file of this user, opened
// (for reading only, never through a link) with its lock taken; an invalid descriptor
// otherwise.
UniqueFd abandonedFile(int directoryFd, const char* name, struct stat* st) {
  if (::fstatat(directoryFd, name, st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st->st_mode) || st->st_uid != ::geteuid()) {
    return UniqueFd();
  }
  UniqueFd fd(::openat(directoryFd, name,
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameFile(*st, opened) ||
      !lockIsFree(fd.get())) {
    return UniqueFd();
  }
  return fd;
}

// Whether `name` in `directoryFd` still names the file `st` describes.
bool stillNames(int directoryFd, const char* name, const struct stat& st) {
  struct stat now;
  return ::fstatat(directoryFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(st, now);
}

// Calls `each` with the name of every entry of `directoryFd` that is an own name after
// `prefix`.
template <typename Each>
void forOwnNames(int directoryFd, std::string_view prefix, Each each) {
  // The names are gathered first: `each` may remove what it is given.
  std::vector<std::string> names;
  forEachEntryAt(directoryFd, [&](const char* name, unsigned char, int) {
    if (isOwnName(name, prefix)) names.emplace_back(name);
    return true;
  });
  for (const std::string& name : names) each(name.c_str());
}

}  // namespace

std::string freshOwnName(std::string_view prefix) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = randomBits();
  std::string name(prefix);
  name += std::to_string(::getpid());
  name += '-';
  for (std::size_t i = 0; i < kRandomDigits; ++i, bits >>= 4) name += kHex[bits & 15];
  return name;
}

bool isOwnName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits > kMaxProcessIdDigits || digits == name.size() ||
      name[digits] != '-') {
    return false;
  }
  name.remove_prefix(digits + 1);
  if (name.size() != kRandomDigits) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Status createLiveFile(int directoryFd, const std::string& name, mode_t mode,
                      FailureWording wording, UniqueFd* fd) {
  fd->reset(::openat(directoryFd, name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                     mode));
  if (!fd->valid()) return Status::FromErrno(wording, errno);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  struct stat made;
  if (::fstat(fd->get(), &made) != 0) {
    int err = errno;
    fd->reset();
    ::unlinkat(directoryFd, name.c_str(), 0);
    return Status::FromErrno(wording, err);
  }
  if (::fcntl(fd->get(), F_OFD_SETLK, &lock) != 0) {
    // A file system without locks has no sweep either: a sweep cannot take the lock
    // there, so it removes nothing. A lock that is held is a sweep's (or a reader's),
    // and the name is given up.
    if (errno != EAGAIN && errno != EACCES) return Status::Ok();
    fd->reset();
    if (stillNames(directoryFd, name.c_str(), made))
      ::unlinkat(directoryFd, name.c_str(), 0);
    return Status::FromErrno(wording, EAGAIN);
  }
  if (!stillNames(directoryFd, name.c_str(), made)) {
    fd->reset();  // a sweep took it for abandoned before the lock and removed it
    return Status::FromErrno(wording, EAGAIN);
  }
  return Status::Ok();
}

bool AbandonedNameSweep::firstLook(int fd, Kind kind) {
  if (!enabled_) return false;
  struct stat st;
  if (::fstatat(fd, ".", &st, 0) != 0) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  return looked_.insert({st.st_dev, st.st_ino, kind}).second;
}

void AbandonedNameSweep::removeReplacementFiles(int directoryFd) {
  if (!firstLook(directoryFd, Kind::kReplacementFiles)) return;
  forOwnNames(directoryFd, kReplacementPrefix, [&](const char* name) {
    struct stat st;
    UniqueFd held = abandonedFile(directoryFd, name, &st);
    if (held.valid() && stillNames(directoryFd, name, st)) {
      ::unlinkat(directoryFd, name, 0);
    }
  });
}

void AbandonedNameSweep::removeToolDirectories(int rootFd) {
  if (!firstLook(rootFd, Kind::kToolDirectories)) return;
  forOwnNames(rootFd, kToolDirectoryPrefix, [&](const char* name) {
    UniqueFd directory(
        ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!directory.valid() || ::fstat(directory.get(), &st) != 0 ||
        st.st_uid != ::geteuid()) {
      return;
    }
    struct stat marker;
    UniqueFd held = abandonedFile(directory.get(), kLiveMarker, &marker);
    if (!held.valid() || !stillNames(rootFd, name, st)) return;
    removeDirectoryContents(directory.get());
    ::unlinkat(rootFd, name, AT_REMOVEDIR);
  });
}

}  // namespace korvane
