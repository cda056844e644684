// How long the outside tools asked for one archive may run between them before the
// one still running is killed with all it started: 30 seconds, unless the sysop sets
// another whole number of seconds in the environment variable KORVANE_TOOL_TIME_LIMIT.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_

#include <chrono>

#include "platform/base/status.h"

namespace korvane {

inline constexpr std::chrono::milliseconds kToolTimeLimit{30'000};
inline constexpr const char* kToolTimeLimitVariable = "KORVANE_TOOL_TIME_LIMIT";

// The limit that `setting` (the variable's value, null when it is not set) gives:
// kToolTimeLimit for none or an empty one. A value that is not a positive whole
// number of seconds fails, saying what it should be.
Status toolTimeLimitFrom(const char* setting, std::chrono::milliseconds* limit);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_TIME_LIMIT_H_
