/*
 * Turns environment variables into run options through a lookup function the caller passes in;
 * both switches share one problem status, so they are parsed in a fixed order.
 */
#include "platform/environment_options.h"

#include <string_view>

namespace korvane {
namespace {

// An on-or-off setting; the first variable that holds anything else is the problem.
bool switchFrom(const char* name, const char* value, Status* problem) {
  // Null must be replaced first, since a string_view cannot be built from a null pointer.
  std::string_view text = value == nullptr ? "" : value;
  if (text.empty() || text == "0") return false;
  if (text == "1") return true;
  // An earlier problem is kept: with "yes" in both variables, only kDryRunVariable is named, as it
  // is read first.
  if (problem->ok()) {
    *problem = Status::Failure(std::string(name) + " must be 0 or 1, not \"" +
                               std::string(text) + "\"");
  }
  return false;
}

}  // namespace

RunOptions runOptionsFrom(const char* (*getenv)(const char* name)) {
  RunOptions options;
  options.dryRun = switchFrom(kDryRunVariable, getenv(kDryRunVariable), &options.problem);
  options.reportListed =
      switchFrom(kReportListedVariable, getenv(kReportListedVariable), &options.problem);
  return options;
}

std::string reportPathFrom(const char* (*getenv)(const char* name)) {
  const char* path = getenv(kReportVariable);
  // The path is copied, so the result does not depend on how long the looked-up pointer stays
  // valid.
  return path == nullptr ? std::string() : std::string(path);
}

}  // namespace korvane
