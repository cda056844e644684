/*
 * Builds a lookup closure that owns its copy of the search path and asks the file system anew on
 * each call, so a program installed later is found by the same locator.
 */
#include "platform/extract/tools/tool_locator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace korvane {

ToolLocator searchPathLocator(std::string searchPath) {
  return [searchPath = std::move(searchPath)](std::string_view program) -> std::string {
    if (program.empty() || program.find('/') != std::string_view::npos) return "";
    for (std::size_t at = 0; at <= searchPath.size();) {
      // The last directory has no colon after it, so its end is the text's size: "/bin" gives end
      // 4, then at 5, which stops the loop.
      std::size_t end = std::min(searchPath.find(':', at), searchPath.size());
      std::string dir = searchPath.substr(at, end - at);
      at = end + 1;
      if (dir.empty()) continue;  // the current directory is never searched
      std::string candidate = dir + "/" + std::string(program);
      struct stat status {};
      if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
          (status.st_mode & 0111) != 0) {
        return candidate;
      }
    }
    return "";
  };
}

ToolLocator environmentToolLocator() {
  const char* path = std::getenv("PATH");
  return searchPathLocator(path != nullptr ? path : "/usr/bin:/bin");
}

}  // namespace korvane
