// ArchiveExtractor stands where the DOS archivers stood: given an archiver command of
// the program's archiver table and an archive, it takes the named description members
// out of it. A member it cannot find or decode is simply not written, which the
// program sees as a missing description; it returns the names it did write.
#ifndef KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_
#define KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class ArchiveExtractor {
 public:
  virtual ~ArchiveExtractor() = default;
  // Writes each member named in `memberNames` that the archive holds into
  // `targetHostDir`, under the name given, and nothing else: no other member, no
  // directory, no link. `archiverCommand` is the command as written ("PKUNZIP -O").
  // Returns the names written, so that nobody has to look for them again.
  virtual std::vector<std::string> extract(std::string_view archiverCommand,
                                           const std::string& archiveHostPath,
                                           const std::vector<std::string>& memberNames,
                                           const std::string& targetHostDir) = 0;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_ARCHIVE_EXTRACTOR_H_
