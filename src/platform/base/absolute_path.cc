#include "platform/base/absolute_path.h"

#include <limits.h>
#include <unistd.h>

namespace korvane {

std::string absoluteHostPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string absolute(cwd);
  if (absolute.back() != '/') absolute += '/';
  return absolute + path;
}

}  // namespace korvane
