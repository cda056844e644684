// What came of extracting one archive's description members, as the built-in command
// layer tells the program after an archiver line: a member was written, or why none
// was. Each reason has a short name that stays the same from release to release, for
// whatever records it ("damaged"), and the detail is the message of the library or the
// tool that gave up, which may be empty. An outside command interpreter cannot tell:
// its answer is kUnknown.
#ifndef KORVANE_PLATFORM_VOCABULARY_EXTRACTION_OUTCOME_H_
#define KORVANE_PLATFORM_VOCABULARY_EXTRACTION_OUTCOME_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

enum class ExtractionReason {
  kUnknown,            // no extraction ran, or the interpreter cannot tell
  kExtracted,          // a wanted member was written
  kNoDescription,      // the archive holds no member of the wanted names
  kDamaged,            // a CRC or format error
  kEncrypted,          // the member is encrypted
  kUnsupportedMethod,  // the member is packed by a method no extractor decodes
  kToolMissing,        // only an outside archiver could try, and none is installed
  kToolTimedOut,       // the outside archivers ran out of the archive's time
  kToolFailed,         // an outside archiver failed; the detail says how
  kUnsafeMemberName,   // the member's stored name cannot safely be handed to a tool
  kUnreadable,         // the archive could not be opened or read
};

// The archive file an extraction read, as it was when it was opened: another file
// may have taken its name since the directory was listed.
struct ArchiveFacts {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970, as time_t counts them

  bool operator==(const ArchiveFacts&) const = default;
};

struct ExtractionOutcome {
  ExtractionReason reason = ExtractionReason::kUnknown;
  std::string detail;

  bool operator==(const ExtractionOutcome&) const = default;
};

// "no-description", "damaged", "encrypted", "unsupported-method", "tool-missing",
// "tool-timed-out", "tool-failed", "unsafe-member-name", "unreadable"; "extracted" and
// "unknown" for the other two.
std::string_view extractionReasonName(ExtractionReason reason);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_VOCABULARY_EXTRACTION_OUTCOME_H_
