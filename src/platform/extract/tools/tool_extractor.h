// ToolExtractor has an outside archiver take the wanted members out of an
// archive, as one ToolForm describes the tool: it lists the archive first where the
// tool cannot pick the members by itself, asks for the chosen members only, in a
// private directory, and copies the matching regular files it finds there into the
// target. A tool that is not installed, fails, or is stopped at the time limit leaves
// its requests open for the next extractor.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_forms.h"
#include "platform/extract/tools/tool_locator.h"

namespace korvane {

class ToolExtractor : public MemberExtractor {
 public:
  // `form` and `locate` must outlive the extractor.
  ToolExtractor(const ToolForm& form, const ToolLocator& locate,
                std::chrono::milliseconds timeLimit);

  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  const ToolForm& form_;
  const ToolLocator& locate_;
  std::chrono::milliseconds timeLimit_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_
