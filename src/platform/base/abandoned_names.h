// The scratch names of this program hold the id of the process that made them
// ("PREFIX" PID "-" ...), so that a run can tell what a run killed outright left behind
// from what a run still going is using.
#ifndef KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
#define KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The names in the directory open as `directoryFd` that begin with one of `prefixes`,
// then a process id and "-", whose process has ended. Empty when the directory cannot
// be read.
std::vector<std::string> namesOfEndedProcesses(
    int directoryFd, std::initializer_list<std::string_view> prefixes);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_BASE_ABANDONED_NAMES_H_
