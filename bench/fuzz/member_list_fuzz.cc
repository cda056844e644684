// The parser of the member lists that outside archivers print: every input is read as
// each of the formats. A member keeps to its own line, and the numbers read from a
// list stay within the nine digits that are read.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/extract/tools/tool_member_list.h"

namespace {

constexpr korvane::MemberListFormat kFormats[] = {
    korvane::MemberListFormat::kNamePerLine,
    korvane::MemberListFormat::kSevenZipTechnical,
    korvane::MemberListFormat::kLsarLong,
    korvane::MemberListFormat::kArjVerbose,
    korvane::MemberListFormat::kLhasaList,
    korvane::MemberListFormat::kArcList,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (MemberListFormat format : kFormats) {
    const std::vector<ListedMember> members = parseMemberList(format, text);
    FUZZ_CHECK(members.size() <= text.size());
    for (const ListedMember& member : members) {
      FUZZ_CHECK(member.name.find('\n') == std::string::npos);
      FUZZ_CHECK(member.name.size() <= text.size());
      FUZZ_CHECK(member.number < 1000000000);
    }
  }
  return 0;
}
