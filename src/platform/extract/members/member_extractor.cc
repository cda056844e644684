/*
 * Compares stored names with wanted ones by their last part and keeps the running choice among the
 * matches offered to it in archive order.
 */
#include "platform/extract/members/member_extractor.h"

#include <algorithm>

#include "platform/base/dos_case.h"

namespace korvane {

std::string_view memberBaseName(std::string_view storedName) {
  // Either separator counts, even mixed: "a\b/C.TXT" gives "C.TXT". A name that ends in one gives
  // an empty base name.
  std::size_t slash = storedName.find_last_of("/\\");
  return slash == std::string_view::npos ? storedName : storedName.substr(slash + 1);
}

bool isTopLevelMember(std::string_view storedName) {
  return storedName.find_first_of("/\\") == std::string_view::npos;
}

bool memberMatches(std::string_view storedName, std::string_view wantedName) {
  return sameIgnoringCase(memberBaseName(storedName), wantedName);
}

bool anyOpen(std::span<const MemberRequest> requests) {
  return std::any_of(requests.begin(), requests.end(), [](const MemberRequest& r) {
    return r.state == RequestState::kOpen;
  });
}

bool MemberChoice::offer(std::string_view storedName) {
  if (final_) return false;
  bool top = isTopLevelMember(storedName);
  // Offered "x/A.TXT", "y/A.TXT" and "A.TXT" in turn, it takes the first, refuses the second and
  // lets the third replace the first.
  if (chosen_ && !top) return false;
  chosen_ = true;
  final_ = top;
  storedName_ = storedName;
  return true;
}

}  // namespace korvane
