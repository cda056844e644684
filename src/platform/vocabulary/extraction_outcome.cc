/*
 * Maps each extraction reason to a fixed lower-case name; the names are string literals, so the
 * returned view stays valid for the whole run.
 */
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

std::string_view extractionReasonName(ExtractionReason reason) {
  switch (reason) {
    case ExtractionReason::kUnknown:
      return "unknown";
    case ExtractionReason::kExtracted:
      return "extracted";
    case ExtractionReason::kNoDescription:
      return "no-description";
    case ExtractionReason::kDamaged:
      return "damaged";
    case ExtractionReason::kEncrypted:
      return "encrypted";
    case ExtractionReason::kUnsupportedMethod:
      return "unsupported-method";
    case ExtractionReason::kToolMissing:
      return "tool-missing";
    case ExtractionReason::kToolTimedOut:
      return "tool-timed-out";
    case ExtractionReason::kToolFailed:
      return "tool-failed";
    case ExtractionReason::kUnsafeMemberName:
      return "unsafe-member-name";
    case ExtractionReason::kUnreadable:
      return "unreadable";
  }
  // Reached only by a value that is no enumerator, such as a cast number. The switch has no
  // default, so compilers can warn about a reason without a case.
  return "unknown";
}

}  // namespace korvane
