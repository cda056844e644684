// ToolExtractor has an outside archiver take the wanted members out of an
// archive, as one ToolForm describes the tool: it lists the archive first where the
// tool cannot pick the members by itself, asks for the chosen members only, in a
// private directory, and copies the matching regular files it finds there into the
// target. Its runs are charged to the archive's ToolBudget. Tools write a member
// stored as a FIFO or device as a plain file, so where a reader inside the process
// knows the archive's own headers, a name stored so is never handed to the tool. A
// tool that is not installed, fails, is stopped when the budget runs out, or finds
// none left to start with leaves its requests open for the next extractor.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/abandoned_names.h"
#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_budget.h"
#include "platform/extract/tools/tool_forms.h"
#include "platform/extract/tools/tool_locator.h"

namespace korvane {

class ToolExtractor : public MemberExtractor {
 public:
  // `form`, `locate` and `budget` must outlive the extractor. `storedMembers`, when
  // given, lists the archive's members as its own headers store them; what it lists
  // before a failure still counts. `sweep`, when given, removes what ended runs left
  // where the private directory is made; it must outlive the extractor.
  ToolExtractor(const ToolForm& form, const ToolLocator& locate, ToolBudget& budget,
                MemberLister storedMembers = nullptr,
                AbandonedNameSweep* sweep = nullptr);

  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  const ToolForm& form_;
  const ToolLocator& locate_;
  ToolBudget& budget_;
  MemberLister storedMembers_;
  AbandonedNameSweep* sweep_;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_
