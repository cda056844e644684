// A host path made absolute against the current directory, for a place that must find
// the file from another directory or after the program has gone; and a symbolic link
// followed to the file it names, for a place that acts on that file, not the link.
#ifndef KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_
#define KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_

#include <string>

namespace korvane {

// `path` itself when it is absolute or empty, or when the current directory cannot be
// named.
std::string absoluteHostPath(const std::string& path);

// The real path of the file a symbolic link at `path` names; `path` itself when no link
// stands there or it leads nowhere.
std::string followLink(const std::string& path);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_ABSOLUTE_PATH_H_
