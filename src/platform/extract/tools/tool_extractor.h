// ExternalToolBackend has an outside archiver take the wanted members out of an
// archive, as one ToolForm describes the tool: it lists the archive first where the
// tool cannot pick the members by itself, asks for the chosen members only, in a
// private directory, and copies the matching regular files it finds there into the
// target. A tool that is not installed, fails, or is stopped at the time limit leaves
// its requests open for the next extractor.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_EXTRACTOR_H_

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_member_list.h"

namespace korvane {

// How the tool is told which member to take.
enum class MemberAddress {
  kStoredName,           // the name as listed; refused when it holds a wildcard character
  kEscapedStoredName,    // the name as listed, each * ? [ ] \ preceded by a backslash
  kListedNumber,         // the number the listing gives it (lsar index, arj sequence)
  kLowerCaseWantedName,  // no listing: the tool lower-cases the stored names and
                         // matches the wanted name itself (ARC holds no folders)
};

// A reader inside the process that lists the members as the tool would number
// them; a failure (a damaged or unusual archive) leaves the listing to the tool.
using MemberLister = Status (*)(const ArchiveFile& archive,
                                std::vector<ListedMember>* members);

// One outside archiver. In the argument forms "{archive}" stands for the archive and
// "{members}" for the chosen members, one argument each.
struct ToolForm {
  std::string_view program;      // looked up in PATH
  std::string_view listProgram;  // the program that lists, when it is another one
  std::span<const std::string_view> listArguments;
  ListingFormat listing;
  std::span<const std::string_view> extractArguments;
  MemberAddress address;
  bool takesStoredName;  // may use a member's stored name that an earlier extractor read
  int highestSuccess;    // exit statuses from 0 to this one mean success
  MemberLister readMembers = nullptr;  // spares the tool's listing when it succeeds
};

// The host path of an installed program, or "" when it is not installed.
using ToolLocator = std::function<std::string(std::string_view program)>;

class ExternalToolBackend : public ExtractionBackend {
 public:
  // `form` and `locate` must outlive the backend.
  ExternalToolBackend(const ToolForm& form, const ToolLocator& locate,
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
