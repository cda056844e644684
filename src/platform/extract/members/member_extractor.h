// What every extractor of an archive chain shares: the request for one wanted member
// and how far it got, the rule that picks the archive member serving a wanted name, and
// MemberExtractor, the interface each extractor implements. An extractor never fails as
// a whole: what it could not do stays open in the requests for the next one, and its
// Status says why. Each request keeps the most telling reason any extractor gave for
// not writing it (a member encrypted or damaged tells more than a tool that failed on
// it), and the chain takes the outcome of the whole extraction from them.
#ifndef KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_EXTRACTOR_H_

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

class TargetDirectory;

enum class RequestState {
  kOpen,     // not written, and the archive may hold it: the next extractor is asked
  kWritten,  // written into the target directory under the wanted name
  kSettled,  // not written, and no other extractor would do better: the archive holds
             // no regular member of that name, the member is encrypted, or the target
             // directory refused the file
};

struct MemberRequest {
  std::string wantedName;  // "FILE_ID.DIZ": matched without regard to case, written as is
  // The stored name of the member the rule picked, once an extractor saw the whole
  // list of members and could not decode the one it picked; empty otherwise.
  std::string storedName;
  RequestState state = RequestState::kOpen;
  // Why no extractor has written it yet, the most telling reason found so far (see
  // noteReason), with the message of the library or tool; kUnknown while none gave one.
  ExtractionReason reason = ExtractionReason::kUnknown;
  std::string detail;
  // Why a reader inside the process did not decode the member's method, when one did
  // not: the tools that follow may well decode it, so this stands only when no tool
  // gives a reason of its own.
  std::string methodNotDecoded;
  bool toolStarted = false;  // an outside tool was started for it
  std::string missingTools;  // the tools that would have been asked for it but are not
                             // installed: "unzip, 7zz"
};

// Keeps `reason` and `detail` as why `request` is not written unless it already holds a
// more telling reason. From the most telling: encrypted, damaged, an unsafe member name
// (for which no tool was asked), a method not decoded, unreadable, out of time, a
// tool's failure, a tool missing, no description.
void noteReason(MemberRequest& request, ExtractionReason reason, std::string_view detail);
// A reader does not decode the method of the member of `request` (see methodNotDecoded);
// the first reader to say so is kept.
void noteMethodNotDecoded(MemberRequest& request, std::string_view detail);
// noteReason for every request that is still kOpen.
void noteReasonForOpen(std::span<MemberRequest> requests, ExtractionReason reason,
                       std::string_view detail);
// Notes that `tool` would have been asked for each open request but is not installed.
void noteToolMissing(std::span<MemberRequest> requests, std::string_view tool);

// What came of one request: kExtracted when it was written; otherwise its reason. Without
// one, a tool missing when none could be started for it (nothing else could have
// tried), else the method the readers did not decode, else no description.
ExtractionOutcome requestOutcome(const MemberRequest& request);
// What came of an extraction: kExtracted when a request was written, otherwise the most
// telling of the requests' outcomes; kNoDescription when there are none.
ExtractionOutcome extractionOutcome(std::span<const MemberRequest> requests);

// The archive being read, opened read-only by the chain; a regular file.
struct ArchiveFile {
  int fd = -1;
  std::string path;  // host path, as opened
  off_t size = 0;
};

class MemberExtractor {
 public:
  virtual ~MemberExtractor() = default;
  // Works on the requests that are still kOpen and leaves the others alone. The
  // returned failure, if any, says why the archive or a member could not be read; the
  // requests say what came of it.
  virtual Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                         TargetDirectory& target) = 0;
};

// The part of a stored name after its last '/' or '\'.
std::string_view memberBaseName(std::string_view storedName);
// True when the stored name has no directory part.
bool isTopLevelMember(std::string_view storedName);
// True when the base name of `storedName` equals `wantedName`, a-z taken as A-Z.
bool memberMatches(std::string_view storedName, std::string_view wantedName);
// True when `requests` holds at least one kOpen request.
bool anyOpen(std::span<const MemberRequest> requests);

// Follows the choice for one wanted name while the regular members that match it go
// by in archive order: the first at the top of the archive wins, otherwise the first
// in a folder.
class MemberChoice {
 public:
  // Offers a matching regular member; true when it becomes the choice.
  bool offer(std::string_view storedName);
  bool chosen() const { return chosen_; }
  // A member at the top was chosen: no later member can change the choice.
  bool final() const { return final_; }
  const std::string& storedName() const { return storedName_; }

 private:
  bool chosen_ = false;
  bool final_ = false;
  std::string storedName_;
};

// The member of `members`, in archive order, that MemberChoice picks for `wantedName`,
// or null. `storedName(member)` gives a member's stored name, or null for one that is
// not a regular member.
template <typename Member, typename StoredName>
const Member* chooseMember(const std::vector<Member>& members,
                           std::string_view wantedName, StoredName storedName) {
  MemberChoice choice;
  const Member* chosen = nullptr;
  for (const Member& member : members) {
    const std::string* name = storedName(member);
    if (name != nullptr && memberMatches(*name, wantedName) && choice.offer(*name)) {
      chosen = &member;
    }
    if (choice.final()) break;
  }
  return chosen;
}

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_MEMBERS_MEMBER_EXTRACTOR_H_
