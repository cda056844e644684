/*
 * Asks the system to resolve a path and falls back to the path as given when that fails.
 */
#include "platform/base/absolute_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

std::string absoluteHostPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string absolute(cwd);
  // The root already ends in a slash: "/" and "a" give "/a", "/tmp" and "a" give "/tmp/a".
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

std::string followLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target = real;
  ::free(real);
  return target;
}

}  // namespace korvane
