/*
 * Keeps the notes that a chain of extractors leaves on its requests, and the rule that picks an
 * archive member for a wanted name. The note functions record a ranked reason, the first undecoded
 * method and the missing tools. requestOutcome turns one request's notes into a result, and
 * extractionOutcome takes the best over the list. No function here changes a request's state; that
 * is left to the extractors.
 */
#include "platform/extract/members/member_extractor.h"

#include <algorithm>

#include "platform/base/dos_case.h"

namespace korvane {

// Either slash ends the folder part: "docs\FILE_ID.DIZ" gives "FILE_ID.DIZ", and "docs/" gives an
// empty view. The result points into the caller's characters, so it must not outlive them.
std::string_view memberBaseName(std::string_view storedName) {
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

namespace {

// How telling a reason is: the higher, the more it says about the archive itself.
int rank(ExtractionReason reason) {
  switch (reason) {
    case ExtractionReason::kEncrypted:
      return 10;
    case ExtractionReason::kDamaged:
      return 9;
    case ExtractionReason::kUnsafeMemberName:  // no tool was asked, for safety
      return 8;
    case ExtractionReason::kUnsupportedMethod:
      return 7;
    case ExtractionReason::kUnreadable:
      return 6;
    case ExtractionReason::kToolTimedOut:
      return 5;
    case ExtractionReason::kToolFailed:
      return 4;
    case ExtractionReason::kToolMissing:
      return 3;
    case ExtractionReason::kNoDescription:
      return 2;
    case ExtractionReason::kExtracted:
      return 1;
    case ExtractionReason::kUnknown:
      break;
  }
  // kUnknown ranks lowest, so whatever reason is noted first replaces it.
  return 0;
}

}  // namespace

void noteReason(MemberRequest& request, ExtractionReason reason,
                std::string_view detail) {
  // On equal ranks the earlier reason stays with its detail: after kToolFailed (4), kDamaged (9)
  // takes over, but a second kDamaged changes nothing.
  if (rank(reason) <= rank(request.reason)) return;
  request.reason = reason;
  request.detail = detail;
}

void noteMethodNotDecoded(MemberRequest& request, std::string_view detail) {
  if (request.methodNotDecoded.empty()) request.methodNotDecoded = detail;
}

void noteReasonForOpen(std::span<MemberRequest> requests, ExtractionReason reason,
                       std::string_view detail) {
  for (MemberRequest& request : requests) {
    if (request.state == RequestState::kOpen) noteReason(request, reason, detail);
  }
}

void noteToolMissing(std::span<MemberRequest> requests, std::string_view tool) {
  for (MemberRequest& request : requests) {
    if (request.state != RequestState::kOpen) continue;
    if (!request.missingTools.empty()) request.missingTools += ", ";
    request.missingTools += tool;
  }
}

ExtractionOutcome requestOutcome(const MemberRequest& request) {
  if (request.state == RequestState::kWritten) return {ExtractionReason::kExtracted, ""};
  // A noted reason ends the search even when it ranks below kToolMissing, so the fallbacks below
  // serve only requests without one.
  if (request.reason != ExtractionReason::kUnknown)
    return {request.reason, request.detail};
  // A method the readers do not decode is one for the tools; with none of them there,
  // installing one is what helps.
  if (!request.toolStarted && !request.missingTools.empty()) {
    return {ExtractionReason::kToolMissing, request.missingTools};
  }
  if (!request.methodNotDecoded.empty()) {
    return {ExtractionReason::kUnsupportedMethod, request.methodNotDecoded};
  }
  return {ExtractionReason::kNoDescription, ""};
}

ExtractionOutcome extractionOutcome(std::span<const MemberRequest> requests) {
  ExtractionOutcome best{ExtractionReason::kNoDescription, ""};
  for (const MemberRequest& request : requests) {
    ExtractionOutcome outcome = requestOutcome(request);
    // kExtracted must return here: its rank of 1 is below the starting kNoDescription at 2, so the
    // comparison below would never pick it.
    if (outcome.reason == ExtractionReason::kExtracted) return outcome;
    if (rank(outcome.reason) > rank(best.reason)) best = std::move(outcome);
  }
  return best;
}

// The caller has already matched the name. Offered "a/X.DIZ", "b/X.DIZ", "X.DIZ", this returns
// true, false, true, and then refuses everything.
bool MemberChoice::offer(std::string_view storedName) {
  if (final_) return false;
  bool top = isTopLevelMember(storedName);
  if (chosen_ && !top) return false;
  chosen_ = true;
  final_ = top;
  storedName_ = storedName;
  return true;
}

}  // namespace korvane
