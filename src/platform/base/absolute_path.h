// A host path made absolute against the current directory, for a place that must find
// the file from another directory or after the program has gone.
#ifndef KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_
#define KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_

#include <string>

namespace korvane {

// `path` itself when it is absolute or empty, or when the current directory cannot be
// named.
std::string absoluteHostPath(const std::string& path);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_
