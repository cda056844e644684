// Finding the outside archivers: a ToolLocator names the installed program of a name,
// as PATH finds it, or nothing when it is not installed. The current directory is
// never searched.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_LOCATOR_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_LOCATOR_H_

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// The host path of an installed program, or "" when it is not installed.
using ToolLocator = std::function<std::string(std::string_view program)>;

// Looks programs up in the directories of `searchPath`, written as PATH is: the first
// that holds an executable regular file of that name.
ToolLocator searchPathLocator(std::string searchPath);
// searchPathLocator for this process's PATH.
ToolLocator environmentToolLocator();

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_LOCATOR_H_
