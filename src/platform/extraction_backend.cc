/*
 * Compares stored member names with wanted ones by their last component, and settles which stored
 * member serves a request when several are offered.
 */
#include "platform/extraction_backend.h"

#include <algorithm>

namespace korvane {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes must match exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view memberBaseName(std::string_view storedName) {
  std::size_t slash = storedName.find_last_of("/\\");
  return slash == std::string_view::npos ? storedName : storedName.substr(slash + 1);
}

bool isTopLevelMember(std::string_view storedName) {
  return storedName.find_first_of("/\\") == std::string_view::npos;
}

bool memberMatches(std::string_view storedName, std::string_view wantedName) {
  std::string_view base = memberBaseName(storedName);
  // Sizes are compared first because std::equal reads as many characters from wantedName as base
  // has.
  return base.size() == wantedName.size() &&
         std::equal(base.begin(), base.end(), wantedName.begin(),
                    [](char a, char b) { return upper(a) == upper(b); });
}

bool anyOpen(std::span<const MemberRequest> requests) {
  return std::any_of(requests.begin(), requests.end(), [](const MemberRequest& r) {
    return r.state == RequestState::kOpen;
  });
}

bool MemberChoice::offer(std::string_view storedName) {
  if (final_) return false;
  bool top = isTopLevelMember(storedName);
  // A nested member is held provisionally: offering "a/X", "b/X", "X", "X" returns true, false,
  // true, false.
  if (chosen_ && !top) return false;
  chosen_ = true;
  final_ = top;
  storedName_ = storedName;
  return true;
}

}  // namespace korvane
