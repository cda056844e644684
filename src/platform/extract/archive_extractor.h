// ArchiveExtractor stands where the DOS archivers stood: given an archiver command of
// the program's archiver table and an archive, it takes the named description members
// out of it. A member it cannot find or decode is simply not written, which the
// program sees as a missing description. It returns the names it did write, says
// when a member could not be written into the target directory at all, and tells why
// nothing was written when nothing was.
#ifndef KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_identity.h"
#include "platform/base/status.h"
#include "platform/extract/members/member_writer.h"
#include "platform/vocabulary/extraction_outcome.h"

namespace korvane {

struct ExtractedMembers {
  std::vector<std::string> written;  // the wanted names written, in the order asked
  // Why members could not be extracted for a reason that is not the archive's: the
  // target directory refused them (a full disk, the directory gone), or the outside
  // archivers had no directory to work in; ok otherwise. A damaged archive is no such
  // failure.
  Status targetFailure;
  // kExtracted when a name was written; otherwise why not, with the library's or the
  // tool's message. kUnknown when the extractor cannot tell.
  ExtractionOutcome outcome;
  // The file that was read, when one was.
  std::optional<ArchiveFacts> read;
};

class ArchiveExtractor {
 public:
  virtual ~ArchiveExtractor() = default;
  // Writes each member named in `memberNames` that the archive holds into `target`,
  // under the name given, and nothing else: no other member, no
  // directory, no link. `archiverCommand` is the command as written ("PKUNZIP -O").
  // Returns the names written, so that nobody has to look for them again.
  virtual ExtractedMembers extract(std::string_view archiverCommand,
                                   const std::string& archiveHostPath,
                                   const std::vector<std::string>& memberNames,
                                   const MemberTarget& target) = 0;
  // extract(), where the caller has just found `archiveHostPath` to be a regular file
  // and `found` is what it found: the extractor may take that for what the path holds
  // now instead of asking again.
  virtual ExtractedMembers extractFound(std::string_view archiverCommand,
                                        const std::string& archiveHostPath,
                                        const FileIdentity& found,
                                        const std::vector<std::string>& memberNames,
                                        const MemberTarget& target) {
    (void)found;
    return extract(archiverCommand, archiveHostPath, memberNames, target);
  }
  // The same extraction is likely to be asked for soon: the extractor may begin on it
  // beside the caller, keeping what it finds until extract() asks, as long as extract()
  // then gives what it would have given without. Nothing is written anywhere.
  virtual void prefetch(std::string_view archiverCommand,
                        const std::string& archiveHostPath,
                        const std::vector<std::string>& memberNames) {
    (void)archiverCommand, (void)archiveHostPath, (void)memberNames;
  }
  // False when prefetch() can begin on nothing (no thread to read ahead on), so that
  // callers save themselves the work of announcing.
  virtual bool readsAhead() const { return true; }
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_
