// Lists the members of an ARJ archive inside the process by walking its headers: the
// main header, then one local header per member, each checked against its CRC-32 and
// every length against the file size. It numbers the members from 1 in archive order,
// as `arj v` does, so that `arj e -#` can be asked for one. An archive that is damaged
// or laid out in a way this reader leaves to arj (a self-extracting stub, volumes,
// chapters) is a failure, and its member list is left to arj.
#ifndef KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_
#define KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_

#include <vector>

#include "platform/base/status.h"
#include "platform/extract/members/listed_member.h"
#include "platform/extract/members/member_extractor.h"

namespace korvane {

// Fills `members` in archive order; on failure `members` may hold part of the list.
Status listArjMembers(const ArchiveFile& archive, std::vector<ListedMember>* members);

}  // namespace korvane

#endif  // KORVANE_PLATFORM_EXTRACT_FORMATS_ARJ_HEADER_READER_H_
