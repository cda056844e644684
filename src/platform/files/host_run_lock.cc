/*
 * Turns the listing and the current directory into short hashed keys and binds a socket to each,
 * so that a second run asking for the same key is refused. A run calls take() once; it locks the
 * listing, then the directory, each by retrying lock() until the patience runs out. The
 * descriptors stay in the object's members, so the locks last as long as it does.
 */
#include "platform/files/host_run_lock.h"

#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/absolute_path.h"
#include "platform/base/dos_case.h"
#include "platform/files/dos_path_resolver.h"

namespace korvane {
namespace {

// Long paths make long identities; an abstract name holds 107 bytes.
std::string hashed(std::string_view kind, std::string_view identity) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : identity) {
    // Without the cast, a char above 127 could be sign-extended and flip the upper bits of the
    // hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return "korvane/" + std::string(kind) + "/" + hex;
}

std::string identityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Binds a socket to the abstract name `key`: an open descriptor holds the lock, an
// invalid one means another process holds it (or sockets cannot be made, in which
// case nothing can be guarded and the run goes on).
bool lock(const std::string& key, UniqueFd* held) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name starts after a zero byte, which marks it as abstract. The length is not checked here:
  // the longest key hashed() makes for this file is 34 bytes.
  std::memcpy(address.sun_path + 1, key.data(), key.size());
  // Abstract names are compared over their whole length, so only the bytes used are counted.
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    return errno != EADDRINUSE;
  }
  *held = std::move(fd);
  return true;
}

}  // namespace

bool HostRunLock::lockPatiently(const std::string& key, UniqueFd* held) {
  constexpr std::chrono::milliseconds kStep{20};
  auto giveUp = std::chrono::steady_clock::now() + patience_;
  for (;;) {
    if (lock(key, held)) return true;
    // The deadline is tested after an attempt, so even zero patience tries once.
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(kStep);
  }
}

std::string HostRunLock::listingKey(const std::string& hostPath) {
  std::string path = followLink(hostPath);
  struct stat st;
  std::size_t slash = path.rfind('/');
  // Keeping the slash makes "/LIST" give "/" and not an empty directory.
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (::stat(directory.c_str(), &st) != 0) return "";
  return hashed("listing", identityOf(st) + "/" + dosUpper(name));
}

RunLock::Outcome HostRunLock::take(const std::string& listingDosPath) {
  std::string host;
  if (resolver_.resolve(listingDosPath, &host).ok()) {
    std::string key = listingKey(host);
    if (!key.empty() && !lockPatiently(key, &listing_)) return Outcome::kListingInUse;
  }
  struct stat st;
  if (::stat(".", &st) == 0 &&
      !lockPatiently(hashed("directory", identityOf(st)), &directory_)) {
    // The listing's lock is already held here and must be given back.
    listing_.reset();
    return Outcome::kDirectoryInUse;
  }
  return Outcome::kTaken;
}

std::string HostRunLock::currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

}  // namespace korvane
