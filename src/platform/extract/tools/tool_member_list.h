// Reads the member lists that outside archivers print, one format per tool, into the
// members in archive order with what the list tells of each: the name to ask the tool
// for, the number the tool counts it by, whether it is a plain file and encrypted. A
// line that does not fit the format is passed over; nothing here fails.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_MEMBER_LIST_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_MEMBER_LIST_H_

#include <string_view>
#include <vector>

#include "platform/extract/members/listed_member.h"

namespace korvane {

enum class MemberListFormat {
  kNamePerLine,        // unzip -Z1
  kSevenZipTechnical,  // 7zz l -slt
  kLsarLong,           // lsar -l
  kArjVerbose,         // arj v
  kLhasaList,          // lhasa l
  kArcList,            // arc l
};

std::vector<ListedMember> parseMemberList(MemberListFormat format, std::string_view text);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_MEMBER_LIST_H_
