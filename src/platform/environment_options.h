// The run's options that come from the environment rather than the command tail:
// KORVANE_DRY_RUN and KORVANE_REPORT_LISTED (unset, empty or "0" is off, "1" on, and
// anything else is a problem that names the variable), and KORVANE_REPORT, the path
// of the report (empty for none).
#ifndef KORVANE_PLATFORM_ENVIRONMENT_OPTIONS_H_
#define KORVANE_PLATFORM_ENVIRONMENT_OPTIONS_H_

#include <string>

#include "platform/platform.h"

namespace korvane {

inline constexpr const char* kDryRunVariable = "KORVANE_DRY_RUN";
inline constexpr const char* kReportVariable = "KORVANE_REPORT";
inline constexpr const char* kReportListedVariable = "KORVANE_REPORT_LISTED";

// `getenv` looks a variable up; null for one that is not set.
RunOptions runOptionsFrom(const char* (*getenv)(const char* name));

// The report's path: KORVANE_REPORT as it stands, empty when unset.
std::string reportPathFrom(const char* (*getenv)(const char* name));

}  // namespace korvane

#endif  // KORVANE_PLATFORM_ENVIRONMENT_OPTIONS_H_
