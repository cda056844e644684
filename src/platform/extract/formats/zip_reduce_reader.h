// ZipReduceReader decodes ZIP members packed with PKZIP 0.9's Reduce method (factors 1
// to 4), which libarchive, Debian's unzip (built without it), 7-Zip and unar all lack.
// It takes only members a reader before it named and could not decode, finds them in
// the central directory, every length checked against the file, and writes them when
// their CRC-32 matches (or the first mebibyte of a longer one). A member it cannot
// find, or finds encrypted or not Reduced, stays open for the tools after it; one whose
// Reduced data is broken or whose file cannot be written is settled unwritten. The
// first failure is the one returned.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_REDUCE_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_REDUCE_READER_H_

#include <span>

#include "platform/extract/members/member_extractor.h"

namespace korvane {

class ZipReduceReader : public MemberExtractor {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZIP_REDUCE_READER_H_
