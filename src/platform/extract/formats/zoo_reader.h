// ZooReader takes members out of a ZOO archive inside the process. It walks the
// archive's chain of directory entries from the archive header on, each entry and each
// length checked against the file, passes over deleted entries (ZOO holds files only:
// no folders, links or devices), picks the member for each wanted name, and writes it
// when it is stored or packed with -lh5- (which liblhasa decodes) and its CRC-16
// matches. What it leaves to the tools after it stays open with the member's stored
// name: the LZW method and anything else it does not decode, a member that does not
// decode or check or needs a later version of ZOO, and every member of an archive whose
// chain it cannot follow to the end. A wanted name the archive holds no member of is
// settled. The first failure is the one returned.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ZOO_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ZOO_READER_H_

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// One entry of a ZOO directory that is not deleted.
struct ZooEntry {
  std::string name;     // the long name, else the short one; after its folder and '/'
  unsigned method = 0;  // 0 stored, 1 LZW, 2 -lh5-
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t crc = 0;  // CRC-16 of the member's bytes
  off_t dataOffset = 0;
  unsigned majorVersion = 0;  // the version of ZOO needed to extract it
  unsigned minorVersion = 0;
};

// Fills `entries` in the order of the chain, deleted entries left out; a failure when
// the archive is not one this reader follows to the end, and then `entries` may hold
// part of the list.
Status readZooDirectory(const ArchiveFile& archive, std::vector<ZooEntry>* entries);

class ZooReader : public MemberExtractor {
 public:
  Status extract(const ArchiveFile& archive, std::span<MemberRequest> requests,
                 TargetDirectory& target) override;

 private:
  std::vector<ZooEntry> entries_;  // of the last archive; kept for its capacity
  std::string data_;               // one unpacked member, likewise
};

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ZOO_READER_H_
