#include "platform/extract/tools/tool_time_limit.h"

#include <string>
#include <string_view>

namespace korvane {
namespace {

// A day is more than any archiver needs for a description; more digits than this
// could not be counted in milliseconds anyway.
constexpr std::size_t kMostDigits = 9;

}  // namespace

Status toolTimeLimitFrom(const char* setting, std::chrono::milliseconds* limit) {
  *limit = kToolTimeLimit;
  if (setting == nullptr || *setting == '\0') return Status::Ok();
  std::string_view text(setting);
  long long seconds = 0;
  bool digits = text.size() <= kMostDigits &&
                text.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits) {
    for (char c : text) seconds = seconds * 10 + (c - '0');
  }
  if (!digits || seconds == 0) {
    return Status::Failure(std::string(kToolTimeLimitVariable) + " is \"" +
                           std::string(text) +
                           "\": it must be the number of seconds an outside archiver "
                           "may run, a whole number from 1 to 999999999");
  }
  *limit = std::chrono::seconds(seconds);
  return Status::Ok();
}

}  // namespace korvane
