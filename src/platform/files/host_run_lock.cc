#include "platform/files/host_run_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/base/absolute_path.h"
#include "platform/base/dos_case.h"
#include "platform/base/each_entry.h"
#include "platform/base/held_console_text.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

constexpr const char kLockPrefix[] = ".korvane-lock";
// What a holder says of itself is read back at most this long, and only its printable
// characters: the file is outside input to the run that reads it.
constexpr std::size_t kLongestClaim = 100;

void splitPath(const std::string& path, std::string* directory, std::string* name) {
  std::size_t slash = path.rfind('/');
  *directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string userName(uid_t uid) {
  char buffer[4096];
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  // Appended rather than joined with +: GCC 12 warns, wrongly, of an overlapping copy.
  std::string unnamed = std::to_string(uid);
  unnamed.insert(unnamed.begin(), '#');
  return unnamed;
}

// The holder's claim: its process id, user and start time, on one line.
std::string claim() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char started[32] = "";
  if (::localtime_r(&now, &local) != nullptr) {
    std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &local);
  }
  return "process " + std::to_string(::getpid()) + " of user " + userName(::geteuid()) +
         ", started " + started + "\n";
}

void writeClaim(int fd) {
  std::string text = claim();
  if (::ftruncate(fd, 0) == 0) {
    // The claim is for the sysop's eyes only; a lock holds without it.
    [[maybe_unused]] ssize_t wrote = ::pwrite(fd, text.data(), text.size(), 0);
  }
}

std::string readClaim(int fd) {
  char buffer[kLongestClaim];
  ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  std::string text;
  for (ssize_t i = 0; i < got && buffer[i] != '\n'; ++i) {
    unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c >= 32 && c < 127) text += static_cast<char>(c);
  }
  return text;
}

// Why a lock file that was opened is not trusted; empty when it is.
std::string distrust(const struct stat& lockFile, const struct stat& guarded) {
  if (!S_ISREG(lockFile.st_mode)) return "is not a regular file";
  if (lockFile.st_nlink != 1) return "has other names (hard links)";
  if ((lockFile.st_mode & (S_IROTH | S_IWOTH | S_IXOTH)) != 0) {
    return "may be opened by any user";
  }
  uid_t owner = lockFile.st_uid;
  if (owner != 0 && owner != ::geteuid() && owner != guarded.st_uid) {
    return "belongs to user " + userName(owner);
  }
  return "";
}

std::string cannotOpen(const std::string& path, int err, const char* guardedPath) {
  std::string why = "the lock file " + path;
  if (err == ELOOP) return why + " is a symbolic link";
  why += " can not be opened or made (" + std::string(std::strerror(err)) + ")";
  if ((err == EACCES || err == EPERM || err == EROFS) &&
      ::access(guardedPath, W_OK) != 0) {
    why += "; this user may only read ";
    why += guardedPath;
  }
  return why;
}

// Whether `directory` holds a file named `name` in some letter case.
bool holdsName(const std::string& directory, const std::string& name) {
  bool held = false;
  forEachEntry(directory.empty() ? "." : directory,
               [&](const char* entry, unsigned char, int) {
                 held = sameIgnoringCase(entry, name);
                 return !held;
               });
  return held;
}

}  // namespace

std::string HostRunLock::derivedBase(const std::string& name) {
  std::size_t from = name.size() > 4 ? name.size() - 4 : 0;
  std::size_t dot = name.find('.', from);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string HostRunLock::lockFileFor(const std::string& directory,
                                     const std::string& name) {
  return directory + kLockPrefix + "-" + dosUpper(derivedBase(name));
}

HostRunLock::Taken HostRunLock::lock(const std::string& path, const struct stat& guarded,
                                     const char* guardedPath) {
  const std::string shown = absoluteHostPath(path);
  UniqueFd fd;
  int err = 0;
  // Another run may make the file between the two opens; then it is opened again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd.reset(
        ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.valid() || (err = errno) != ENOENT) break;
    mode_t mode = S_IRUSR | S_IWUSR;
    if ((guarded.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP;
    fd.reset(::open(path.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (fd.valid()) {
      // Root's run makes it the listing owner's, who could not open it otherwise.
      uid_t owner = ::geteuid() == 0 ? guarded.st_uid : static_cast<uid_t>(-1);
      [[maybe_unused]] int chowned = ::fchown(fd.get(), owner, guarded.st_gid);
      [[maybe_unused]] int chmodded = ::fchmod(fd.get(), mode);
      resolver_.noteCreated(path);
      break;
    }
    if ((err = errno) != EEXIST) break;
  }
  // Where no lock file is and none can be made, no run can make the backup or the
  // scratch output either: this one is refused before it makes anything, by the check
  // that the listing can be replaced, which says why.
  if (!fd.valid() && (err == EACCES || err == EPERM || err == EROFS)) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return Taken::kTaken;
  }
  if (!fd.valid()) {
    why_ = cannotOpen(shown, err, guardedPath);
    return Taken::kRefused;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    why_ = cannotOpen(shown, errno, guardedPath);
    return Taken::kRefused;
  }
  if (std::string reason = distrust(st, guarded); !reason.empty()) {
    why_ = "the lock file " + shown + " is not to be trusted: it " + reason;
    return Taken::kRefused;
  }
  for (const UniqueFd& held : held_) {
    struct stat other;
    if (::fstat(held.get(), &other) == 0 && other.st_dev == st.st_dev &&
        other.st_ino == st.st_ino) {
      return Taken::kTaken;
    }
  }
  constexpr std::chrono::milliseconds kStep{20};
  auto giveUp = clock_.now() + patience_;
  for (;;) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_OFD_SETLK, &whole) == 0) break;
    if (errno != EAGAIN && errno != EACCES) {
      why_ = "locking " + shown + ": " + std::strerror(errno);
      return Taken::kRefused;
    }
    auto now = clock_.now();
    if (now >= giveUp) {
      why_ = readClaim(fd.get());
      return Taken::kHeld;
    }
    clock_.pause(
        std::min(kStep, std::chrono::ceil<std::chrono::milliseconds>(giveUp - now)));
  }
  writeClaim(fd.get());
  held_.push_back(std::move(fd));
  return Taken::kTaken;
}

RunLock::Outcome HostRunLock::take(const std::string& listingDosPath,
                                   bool currentDirectoryToo) {
  releaseHeldConsoleText();  // a lock is another run's to give
  releaseAll();
  why_.clear();
  std::string host;
  if (resolver_.resolve(listingDosPath, &host).ok()) {
    // The listing's own lock, beside the file a link leads to, then the one of the
    // names derived from the link's.
    std::string resolved = followLink(host);
    for (const std::string& path : {resolved, host}) {
      std::string directory, name;
      splitPath(path, &directory, &name);
      struct stat guarded;
      if (::stat(path.c_str(), &guarded) != 0) {
        // A missing listing is guarded only while its backup is there to put back;
        // otherwise the run stops at the name index, and no lock file is made for a
        // name that was mistyped.
        if (!holdsName(directory, dosUpper(derivedBase(name)) + ".BAK") ||
            ::stat(directory.empty() ? "." : directory.c_str(), &guarded) != 0) {
          continue;
        }
      }
      Taken taken = lock(lockFileFor(directory, name), guarded, path.c_str());
      if (taken != Taken::kTaken) {
        releaseAll();
        return taken == Taken::kHeld ? Outcome::kListingInUse : Outcome::kRefused;
      }
      if (resolved == host) break;
    }
  }
  struct stat here;
  if (currentDirectoryToo && ::stat(".", &here) == 0) {
    Taken taken = lock(kLockPrefix, here, ".");
    if (taken != Taken::kTaken) {
      releaseAll();
      return taken == Taken::kHeld ? Outcome::kDirectoryInUse : Outcome::kRefused;
    }
  }
  return Outcome::kTaken;
}

std::string HostRunLock::currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

}  // namespace korvane
