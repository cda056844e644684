// How long an outside tool may run before it is killed with all it started: 30
// seconds unless the sysop sets another number of seconds in KORVANE_TOOL_TIME_LIMIT.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_

#include <chrono>

namespace korvane {

inline constexpr std::chrono::milliseconds kToolTimeLimit{30'000};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_
