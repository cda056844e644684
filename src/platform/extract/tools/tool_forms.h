// ToolForm says how one outside archiver is run: which program lists an archive's
// members and in what form, how it extracts chosen members, how it is told which, and
// which exit statuses mean success. The forms of the tools KORVANE runs are defined
// here, each with arguments that make the tool list and extract without ever asking
// anything.
#ifndef KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_FORMS_H_
#define KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_FORMS_H_

#include <span>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/listed_member.h"
#include "platform/extract/members/member_extractor.h"
#include "platform/extract/tools/tool_member_list.h"

namespace korvane {

// How the tool is told which member to take.
enum class MemberAddress {
  kStoredName,           // the name as listed; refused when it holds a wildcard character
  kEscapedStoredName,    // the name as listed, each * ? [ ] \ preceded by a backslash
  kListedNumber,         // the number the member list gives it (lsar index, arj sequence)
  kLowerCaseWantedName,  // no member list: the tool lower-cases the stored names and
                         // matches the wanted name itself (ARC holds no folders)
};

// A reader inside the process that lists the members as the tool would number
// them; a failure (a damaged or unusual archive) leaves the list to the tool.
using MemberLister = Status (*)(const ArchiveFile& archive,
                                std::vector<ListedMember>* members);

// What an exit status that means failure tells of the archive, for the tools that say.
struct ExitMeaning {
  int exitStatus;
  ExtractionReason reason;
};

// One outside archiver. In the argument forms "{archive}" stands for the archive and
// "{members}" for the chosen members, one argument each.
struct ToolForm {
  std::string_view program;      // looked up in PATH
  std::string_view listProgram;  // the program that lists, when it is another one
  std::span<const std::string_view> listArguments;
  MemberListFormat memberList;
  std::span<const std::string_view> extractArguments;
  MemberAddress address;
  bool takesStoredName;  // may use a member's stored name that an earlier extractor read
  int highestSuccess;    // exit statuses from 0 to this one mean success
  MemberLister readMembers = nullptr;  // spares running the tool for its list
  // The failures whose exit status tells why; any other is just the tool's failure.
  std::span<const ExitMeaning> exitMeanings = {};
};

extern const ToolForm kUnzipForm;
extern const ToolForm kSevenZipForm;  // 7zz
extern const ToolForm kUnarForm;      // unar, listing with lsar
extern const ToolForm kLhasaForm;
extern const ToolForm kArjForm;
extern const ToolForm kNomarchForm;
extern const ToolForm kArcForm;

// The form of the tool named `program` ("unzip"), or null.
const ToolForm* toolFormFor(std::string_view program);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_TOOLS_TOOL_FORMS_H_
