// Lists the members of an ARJ archive inside the process by walking its headers: the
// main header, then one local header per member, each checked against its CRC-32 and
// every length against the file size. It numbers the members from 1 in archive order,
// as `arj v` does, so that `arj e -#` can be asked for one, and tells where each
// member's data lies and how it is packed. An archive that is damaged or laid out in a
// way this reader leaves to arj (a self-extracting stub, volumes, chapters) is a
// failure, and its member list is left to arj.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/listed_member.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// One member as its local header describes it.
struct ArjMember {
  ListedMember listed;  // the stored name, the number from 1, regular, garbled
  unsigned method = 0;  // 0 stored; 1 to 3 LZ77 with Huffman codes; 4 the fastest
  std::uint32_t packedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of the member's bytes
  off_t dataOffset = 0;
};

// Fills `members` in archive order; on failure `members` may hold part of the list.
Status readArjMembers(const ArchiveFile& archive, std::vector<ArjMember>* members);
// The same members as the tools' lists give them.
Status listArjMembers(const ArchiveFile& archive, std::vector<ListedMember>* members);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_
